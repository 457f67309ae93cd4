// Fuzzes opening the settings store: the input is the store's file. Opening must never fail
// outright, a write must survive a reopen, and a file the first open repaired or replaced must
// open cleanly the second time.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/log.h"
#include "engine/store/user_default.h"

namespace {

int storeLines = 0;

std::string directory() {
    // tmpfs when there is one: every commit is synced.
    static std::string dir = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string made = base + "/wh-store-fuzz-" + std::to_string(getpid());
        std::string command = "mkdir -p " + made;
        if (std::system(command.c_str()) != 0) std::abort();
        return made;
    }();
    return dir;
}

void removeAll(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".new", ".new-journal", ".corrupt", ".corrupt-wal",
                               ".corrupt-journal", ".1.corrupt", ".1.corrupt-wal"})
        std::remove((path + suffix).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogToStderr(false);
        engine::addLogSink([](const std::string& line) {
            if (line.rfind("STORE:", 0) == 0) ++storeLines;
        });
        directory();  // made before the handler is registered, so it is destroyed after it ran
        std::atexit([] { std::filesystem::remove_all(directory()); });
        return true;
    }();
    (void)ready;

    std::string path = directory() + "/UserDefault.sqlite";
    engine::UserDefault::reset();
    removeAll(path);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    engine::UserDefault::setStorePath(path);
    auto* store = engine::UserDefault::getInstance();
    if (!store->isPersistent()) std::abort();
    for (const char* key : {"YmVzdENvaW4x", "dG90YWxDb2lu", "c2tpbkluZGV4", "k"}) store->getStringForKey(key, "");
    store->setStringForKey("YmVzdENvaW4x", "MTM=");
    store->deleteValueForKey("k");
    store->flush();

    int before = storeLines;
    engine::UserDefault::reset();
    store = engine::UserDefault::getInstance();
    if (storeLines != before) std::abort();
    if (store->getStringForKey("YmVzdENvaW4x", "") != "MTM=") std::abort();
    if (store->getStringForKey("k", "gone") != "gone") std::abort();
    engine::UserDefault::reset();
    removeAll(path);
    return 0;
}
