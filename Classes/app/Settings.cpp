// Deployment settings, defaulting to the generated build values.
#include "app/Settings.h"

#include "deployment_settings.h"

namespace settings {
namespace {

// A function-local static is built on first use, so the build's default is in place however early
// a caller asks. The setter writes to this same string, so a reference kept from reportBaseUrl()
// sees the new value.
std::string& reportUrl() {
    static std::string url = deployment::kReportBaseUrl;
    return url;
}

// Empty means that no override is set, so passing "" to setLeaderboardUrlOverride brings back the
// addresses of the channels.
std::string& leaderboardOverride() {
    static std::string url;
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

const std::string& shareLink() {
    static const std::string link = deployment::kShareLink;
    return link;
}

void setReportBaseUrl(const std::string& url) { reportUrl() = url; }

std::string leaderboardBaseUrl(int channel) {
    // The range check comes before the override, so channel -1 or 4 gives "" even while an
    // override is set.
    if (channel < 0 || channel > 3) return "";
    if (!leaderboardOverride().empty()) return leaderboardOverride();
    if (channel == 1) return deployment::kLeaderboardTestUrl;
    if (channel == 2) return deployment::kLeaderboardDevUrl;
    return deployment::kLeaderboardUrl;
}

void setLeaderboardUrlOverride(const std::string& url) { leaderboardOverride() = url; }

}  // namespace settings
