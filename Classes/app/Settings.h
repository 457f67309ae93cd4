// Deployment settings the core reads: server URLs, product codes, the analytics key. The defaults come
// from the build (cmake/settings.cmake); the desktop executable may override the URLs at start-up.
#pragma once

#include <string>

namespace settings {

const std::string& analyticsAppKey();
const std::string& reportBaseUrl();
const std::string& reportProductCode();
const std::string& leaderboardProductCode();

void setReportBaseUrl(const std::string& url);

}  // namespace settings
