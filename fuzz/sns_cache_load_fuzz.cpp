// Fuzzes the leaderboard user cache: any bytes as the scrambled file, and any text as its JSON, must
// load or be refused without fault; whatever loaded is saved and loads back to the same JSON.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "sns/CUser.h"
#include "sns/UserCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        engine::setLogToStderr(false);
        return std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/wh-cache-fuzz-" +
               std::to_string(getpid());
    }();
    CUser* mine = CUser::create();
    CUser* cached = CUser::create();
    int guest = -1;

    // The text as the file's plain JSON.
    usercache::applyJson(reinterpret_cast<const char*>(data), size, *mine, *cached, guest);
    std::string json = usercache::buildJson(*mine, *cached, guest);
    CUser* mine2 = CUser::create();
    CUser* cached2 = CUser::create();
    int guest2 = -1;
    if (!usercache::applyJson(json.data(), json.size(), *mine2, *cached2, guest2)) std::abort();
    if (usercache::buildJson(*mine2, *cached2, guest2) != json) std::abort();

    // The bytes as the scrambled file.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    usercache::load(path, *mine, *cached, guest);
    // A load may write the side files; each input starts from the file alone.
    for (const std::string& file : {path, usercache::checksumPath(path), usercache::previousPath(path),
                                    usercache::checksumPath(usercache::previousPath(path))})
        std::remove(file.c_str());

    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
