// The desktop's platform pieces for one run.
#include "desktop/desktop_platform.h"

#include <chrono>
#include <memory>
#include <thread>

#include "app/Settings.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/net/http_facility.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "net/CNetworkManager.h"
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

void waitForTransfers(double seconds) {
    // One budget for both kinds of transfer: the device report's and the leaderboard's.
    auto end = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    engine::network::HttpClient* client = engine::network::HttpClient::getInstance();
    if (client->pendingCount() > 0) {
        double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
        if (!client->waitForPending(left > 0 ? left : 0)) {
            // Cancelled, so that their requests are freed now, while the engine is still whole.
            engine::log(
                "NET: %zu HTTP transfer(s) still running at the end of the run; cancelled, their answers "
                "are dropped",
                client->cancelPending());
        }
    }
    engine::AutoreleasePool::getInstance().clear();
    // The leaderboard's answers lead to further requests (a login to its queries, those to uploads):
    // hand each answer over as it arrives until none is in flight, without stepping the game.
    CNetworkManager* leaderboard = CNetworkManager::getNewworkManager();
    while (leaderboard->GetHttpRequestCount() > 0 && std::chrono::steady_clock::now() < end) {
        engine::Director::getMainThreadQueue().drain();
        // What the answers made and nobody kept goes now, as at the end of a frame.
        engine::AutoreleasePool::getInstance().clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (leaderboard->GetHttpRequestCount() > 0) {
        engine::log("NET: %zu leaderboard request(s) still running at the end of the run; their answers are dropped",
                    leaderboard->GetHttpRequestCount());
    }
}

}  // namespace runner
