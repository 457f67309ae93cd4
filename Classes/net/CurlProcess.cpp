// One curl_global_init for the process and a cookie share handle with a mutex per shared data kind.
// Both live until the process ends: transfer threads may still be running when statics are destroyed.
#include "net/CurlProcess.h"

#include <mutex>

#include "engine/base/log.h"

namespace curlprocess {
namespace {

struct State {
    bool initialised = false;
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

void lockShared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<State*>(user)->locks[data].lock();
}

void unlockShared(CURL*, curl_lock_data data, void* user) { static_cast<State*>(user)->locks[data].unlock(); }

State* makeState() {
    // Never freed: detached transfers may outlive every static destructor.
    State* state = new State();
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        engine::log("NET: libcurl could not be initialised; every request will fail");
        return state;
    }
    state->initialised = true;
    CURLSH* share = curl_share_init();
    if (share && curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lockShared) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlockShared) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_USERDATA, state) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK) {
        state->share = share;
    } else {
        if (share) curl_share_cleanup(share);
        engine::log("NET: no cookie share handle; transfers keep their cookies apart");
    }
    return state;
}

State* state() {
    static State* instance = makeState();
    return instance;
}

}  // namespace

bool ensureInitialised() { return state()->initialised; }

CURLSH* cookieShare() { return state()->share; }

}  // namespace curlprocess
