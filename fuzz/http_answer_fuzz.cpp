// Fuzzes whole HTTP answers from the dispatcher's completion on: a leaderboard action goes out through a
// real request, and its answer (how the transfer ended, the HTTP code and the body) comes back to the
// request's completion, through the JSON check and on into the answer handling. The first byte picks
// the action, the transfer's outcome, a follow-up and a cancelled login, as in sns_answer_fuzz; the
// second reshapes the body around the limits (nested to the depth limit and one past it, padded to the
// size limit and one past it), so that both sides of each are reached without megabyte inputs. The
// request is handed over once, with its body exactly when that is JSON within the limits, which a
// plain recursive parse of shallow enough text decides independently.
//
// The request's real transfer goes to a closed port on this machine; its failure, and those of any
// follow-ups, are waited for and dropped unseen (they belong to no input).
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "app/Settings.h"
#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "net/CHttpClient.h"
#include "net/CNetworkManager.h"
#include "net/CSNSRequest.h"
#include "sns/CSNSManager.h"
#include "sns_actions.h"

namespace {

using engine::limits::kMaxAnswerBytes;
using engine::limits::kMaxJsonDepth;

constexpr const char* kClosedPort = "http://127.0.0.1:9/services/";  // nothing listens there

// The deepest nesting of brackets outside strings: the real depth of any JSON text.
unsigned bracketDepth(const std::string& text) {
    unsigned depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// The second byte's top values reshape the body; a megabyte body costs a hundred small ones, so they
// are kept rare. Leading whitespace changes nothing but the length, so the check of a padded body is
// worked out from the body before padding.
struct Shaped {
    std::string body;
    std::string checkable;  // the text whose JSON check decides, when the length is within the limit
};

Shaped reshape(std::string body, uint8_t how) {
    switch (how) {
        case 252: {  // inside arrays up to the limit: a body of depth 1 lands on it, a deeper one past it
            std::string wrapped = std::string(kMaxJsonDepth - 1, '[') + body + std::string(kMaxJsonDepth - 1, ']');
            return {wrapped, wrapped};
        }
        case 253: {  // left open far past the limit
            std::string open = std::string(3 * kMaxJsonDepth, '[') + body;
            return {open, open};
        }
        case 254:  // padded to the size limit, and one byte past it
        case 255: {
            std::string padded = body;
            const size_t size = kMaxAnswerBytes + (how == 255);
            if (padded.size() < size) padded.insert(0, size - padded.size(), ' ');
            return {padded, body};
        }
        default:
            return {body, body};
    }
}

// What the request must decide, worked out another way: small enough, shallow enough, and JSON to
// rapidjson's ordinary (recursive) parse, which is safe on text this shallow.
bool isAcceptableJson(const Shaped& shaped) {
    const std::string& text = shaped.checkable;
    if (shaped.body.size() > kMaxAnswerBytes || bracketDepth(text) > kMaxJsonDepth) return false;
    if (text.find('\0') != std::string::npos) return false;  // JSON holds no NUL byte
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    return !document.HasParseError();
}

// Runs what frames would run (posted work, then the pool) until done() holds.
template <typename Done>
void pumpUntil(Done done) {
    for (;;) {
        engine::Director::getMainThreadQueue().drain();
        engine::AutoreleasePool::getInstance().clear();
        if (done()) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogToStderr(false);
        // Login answers save the user cache: into a directory of this run's own.
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        static std::string dir = base + "/wh-http-answer-fuzz-" + std::to_string(getpid()) + "/";
        engine::FileUtils::getInstance()->setWritablePath(dir);
        std::atexit([] { std::filesystem::remove_all(dir); });
        settings::setLeaderboardUrlOverride(kClosedPort);
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    using fuzzing::kSnsActions;
    constexpr int kKinds = fuzzing::kSnsActionCount;
    const int action = kSnsActions[data[0] % kKinds];
    const int flags = data[0] / kKinds;
    const bool transferFailed = flags & 1;
    const Shaped shaped = reshape(std::string(reinterpret_cast<const char*>(data) + 2, size - 2), data[1]);
    const std::string& body = shaped.body;

    CSNSManager* sns = CSNSManager::GetInstance();
    sns->setIsTest(false);
    sns->setIsOffLogin(flags & 4);
    CNetworkManager* network = CNetworkManager::getNewworkManager();
    network->SetServerAddress(kClosedPort);
    std::vector<HttpState> handed;
    network->SetAnswerParser([&handed](HttpState state) {
        handed.push_back(state);
        CSNSManager::GetInstance()->OnNetworkCallbackDataParse(std::move(state));
    });

    // Sent as the dispatcher sends it, kept alive here until its real transfer has ended.
    STNetAction next;
    if (flags & 2) next = {CSNSManager::kActionQueryScores, "uuid=1"};
    CSNSRequest* request = CSNSRequest::Create();
    request->retain();
    request->RequestAction({}, network->GetServerAddress() + network->GetRequestUrlByID(action), {action, "uuid=1"},
                           next, -1);
    network->AddHttpRequest(request);

    // The answer as a transfer leaves it.
    auto* sent = new CHttpRequest();
    sent->setTag(std::to_string(action));
    auto* response = new CHttpResponse(sent);
    sent->release();
    response->setSucceed(!transferFailed);
    response->setResponseCode(transferFailed ? (flags & 8 ? 500 : -1) : 200);
    response->getResponseData()->assign(body.begin(), body.end());
    if (transferFailed) response->setErrorBuffer(body.substr(0, 255).c_str());  // libcurl's text is short
    request->onCHttpRequestCompleted(CHttpClient::getInstance(), response);
    response->release();

    if (handed.size() != 1) std::abort();
    const HttpState& state = handed[0];
    if (state.action.id != action || state.tag != std::to_string(action)) std::abort();
    if (state.succeed == transferFailed) std::abort();
    if (transferFailed) {
        if (state.parsed || state.data != body.substr(0, 255).c_str()) std::abort();
    } else {
        const bool acceptable = isAcceptableJson(shaped);
        if (state.parsed != acceptable) std::abort();
        if (state.data != (acceptable ? body : "")) std::abort();
    }
    if (!sns->GetMySelf() || sns->GetUsers().count(0) > 1) std::abort();

    // The real transfer's failure and the follow-ups' are taken off without reaching the client.
    network->SetAnswerParser(nullptr);
    pumpUntil([&] { return request->getReferenceCount() == 1 && network->GetHttpRequestCount() == 0; });
    request->release();

    CSNSManager::DestroyInstance();
    std::remove(CSNSManager::GetUserCachePath().c_str());
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
