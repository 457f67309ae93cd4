// Fuzzes the leaderboard answers: the first byte picks the action the answer is for, how its transfer
// ended, whether a follow-up was asked for and whether the login was cancelled; the rest is the body.
// Any answer is taken or refused without fault. Follow-up requests go to a closed port on this machine
// and their failures are dropped unseen (they belong to no input).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Settings.h"
#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "net/BoundedJson.h"
#include "net/CNetworkManager.h"
#include "sns/CSNSManager.h"
#include "sns_actions.h"
#include "sns/CUser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogToStderr(false);
        // Login answers save the user cache: into a directory of this run's own.
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        static std::string dir = base + "/wh-sns-answer-fuzz-" + std::to_string(getpid()) + "/";
        engine::FileUtils::getInstance()->setWritablePath(dir);
        std::atexit([] { std::filesystem::remove_all(dir); });
        settings::setLeaderboardUrlOverride("http://127.0.0.1:9/services/");  // nothing listens there
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    using fuzzing::kSnsActions;
    constexpr int kKinds = fuzzing::kSnsActionCount;
    const int pick = data[0] % kKinds;
    const int flags = data[0] / kKinds;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);

    // As the request hands an answer over: a body that is JSON within the answer limits is passed on,
    // any other is dropped; a failed transfer carries libcurl's error text.
    HttpState state;
    state.action = {kSnsActions[pick], "uuid=1"};
    state.succeed = !(flags & 1);
    if (state.succeed) {
        state.parsed = boundedjson::check(body.data(), body.size(), engine::limits::kMaxAnswerBytes).ok();
        if (state.parsed) state.data = body;
    } else {
        state.data = body;
    }
    if (flags & 2) state.nextAction = {CSNSManager::kActionQueryScores, "uuid=1"};

    CSNSManager* sns = CSNSManager::GetInstance();
    sns->setIsTest(false);
    sns->setIsOffLogin(flags & 4);
    sns->OnNetworkCallbackDataParse(state);
    if (!sns->GetMySelf() || sns->GetUsers().count(0) > 1) std::abort();
    sns->OnSaveUserCacheData();

    // Follow-ups that have failed by now are taken off without reaching the client.
    CNetworkManager* network = CNetworkManager::getNewworkManager();
    CNetworkManager::AnswerParser parser = network->GetAnswerParser();
    network->SetAnswerParser(nullptr);
    engine::Director::getMainThreadQueue().drain();
    network->SetAnswerParser(parser);

    CSNSManager::DestroyInstance();
    std::remove(CSNSManager::GetUserCachePath().c_str());
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
