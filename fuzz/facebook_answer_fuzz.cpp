// Fuzzes the Facebook graph answers: the first byte picks the request the answer is for, the rest is
// its JSON. Any text is taken or ignored without fault; every friend kept has its id among the
// friends, and the invitable list keeps its bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/res/file_utils.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/FacebookMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogToStderr(false);
        // The invitable answer saves the user cache: into a directory of this run's own.
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        static std::string dir = base + "/wh-facebook-fuzz-" + std::to_string(getpid()) + "/";
        engine::FileUtils::getInstance()->setWritablePath(dir);
        std::atexit([] { std::filesystem::remove_all(dir); });
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    static const int kTypes[] = {FacebookMgr::kMyInfo, FacebookMgr::kFriends, FacebookMgr::kInvitable,
                                 FacebookMgr::kTokenBusiness, FacebookMgr::kShare};
    int type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    std::string json(reinterpret_cast<const char*>(data) + 1, size - 1);  // the plug-in hands over a C string

    FacebookMgr::GetInstance()->ProcessJsonResponse(type, json.c_str());
    CSNSManager* sns = CSNSManager::GetInstance();
    const auto& invitable = sns->GetInvitableFriends();
    if (invitable.size() > CSNSManager::kMaxInvitableFriends) std::abort();
    for (const CUser* user : invitable)
        if (user->name.size() > CSNSManager::kInvitableNameBytes) std::abort();
    for (int64_t id : sns->GetFriendIds())
        if (!sns->GetPluginUsers().count(id)) std::abort();

    CSNSManager::DestroyInstance();
    FacebookMgr::Release();
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
