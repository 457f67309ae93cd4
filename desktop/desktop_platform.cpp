// The desktop's platform pieces for one run.
#include "desktop/desktop_platform.h"

#include <memory>

#include "app/Settings.h"
#include "engine/base/log.h"
#include "engine/net/http_facility.h"
#include "engine/res/file_utils.h"
#include "platform/FileAnalytics.h"
#include "platform/ToastJavaBridge.h"

namespace runner {

DesktopPlatform::DesktopPlatform(const Options& options) {
    JavaBridge::setInstance(std::make_unique<ToastJavaBridge>());
    std::string dir = engine::FileUtils::getInstance()->getWritablePath();
    AnalyticsSdk::setInstance(std::make_unique<FileAnalytics>(dir + FileAnalytics::kFileName));
    if (options.reportUrl) {
        reportUrlChanged_ = true;
        previousReportUrl_ = settings::reportBaseUrl();
        settings::setReportBaseUrl(*options.reportUrl);
    }
}

DesktopPlatform::~DesktopPlatform() {
    // The file SDK's writer flushes and ends here.
    AnalyticsSdk::setInstance(nullptr);
    JavaBridge::setInstance(nullptr);
    if (reportUrlChanged_) settings::setReportBaseUrl(previousReportUrl_);
}

void waitForTransfers() {
    engine::network::HttpClient* client = engine::network::HttpClient::getInstance();
    if (client->pendingCount() == 0) return;
    if (!client->waitForPending(10.0)) {
        engine::log("NET: %zu HTTP transfer(s) still running at the end of the run; their answers are dropped",
                    client->pendingCount());
    }
}

}  // namespace runner
