// Deployment settings the core reads: server URLs, product codes, the analytics key. The defaults come
// from the build (cmake/settings.cmake); the desktop executable may override the URLs at start-up.
#pragma once

#include <string>

namespace settings {

const std::string& analyticsAppKey();
const std::string& reportBaseUrl();
const std::string& reportProductCode();
const std::string& leaderboardProductCode();

// The link of the Facebook share post (the maker's web page).
const std::string& shareLink();

void setReportBaseUrl(const std::string& url);

// The leaderboard server's base URL of a channel (0 and 3 production, 1 test, 2 development); "" for
// any other channel. An override (the desktop's --leaderboard-url) stands in for all three.
std::string leaderboardBaseUrl(int channel);
void setLeaderboardUrlOverride(const std::string& url);

}  // namespace settings
