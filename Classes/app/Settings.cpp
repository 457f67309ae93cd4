// Deployment settings, defaulting to the generated build values.
#include "app/Settings.h"

#include "deployment_settings.h"

namespace settings {
namespace {

std::string& reportUrl() {
    static std::string url = deployment::kReportBaseUrl;
    return url;
}

}  // namespace

const std::string& analyticsAppKey() {
    static const std::string key = deployment::kAnalyticsAppKey;
    return key;
}

const std::string& reportBaseUrl() { return reportUrl(); }

const std::string& reportProductCode() {
    static const std::string code = deployment::kReportProductCode;
    return code;
}

const std::string& leaderboardProductCode() {
    static const std::string code = deployment::kLeaderboardProductCode;
    return code;
}

void setReportBaseUrl(const std::string& url) { reportUrl() = url; }

}  // namespace settings
