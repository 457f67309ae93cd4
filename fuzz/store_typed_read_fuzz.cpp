// Fuzzes the settings store's typed reads and writes: any stored text must read as a number or the
// default without fault, a bool must agree with the int it was read as, and every value written
// through a typed setter must read back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/log.h"
#include "engine/store/user_default.h"
#include "store/Base64.h"
#include "store/ConfigureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogToStderr(false);
        // A store that cannot have a file works in memory: the reads are what is fuzzed here.
        engine::UserDefault::setStorePath("/nonexistent-dir-for-fuzzing/UserDefault.sqlite");
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;

    // The first byte says whether the rest is stored as it is (any text a damaged store may hold)
    // or as the Base64 of itself (the text a reader decodes).
    std::string payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string stored = (data[0] & 1) ? payload : peluSaveData(data + 1, size - 1);
    const char* key = "fuzzed";
    std::string storedKey = peluSaveData(reinterpret_cast<const unsigned char*>(key), std::strlen(key));
    engine::UserDefault::getInstance()->setStringForKey(storedKey.c_str(), stored);

    int asInt = ConfigureReader::getIntForKey(key, -12345);
    bool asBool = ConfigureReader::getBoolForKey(key, true);
    float asFloat = ConfigureReader::getFloatForKey(key, 0.5f);
    std::string decoded = peluParseData(stored);
    if (decoded.empty()) {
        if (asInt != -12345 || !asBool || asFloat != 0.5f) std::abort();
    } else if (asBool != (asInt == 100)) {
        std::abort();
    }

    // Typed writes of values taken from the input come back unchanged.
    int number = 0;
    std::memcpy(&number, data + 1, std::min(sizeof number, size - 1));
    ConfigureReader::setIntForKey(number, key);
    if (ConfigureReader::getIntForKey(key, number ^ 1) != number) std::abort();
    ConfigureReader::setBoolForKey(number & 1, key);
    if (ConfigureReader::getBoolForKey(key, !(number & 1)) != bool(number & 1)) std::abort();
    float real = 0;
    std::memcpy(&real, data + 1, std::min(sizeof real, size - 1));
    ConfigureReader::setFloatForKey(real, key);
    float back = ConfigureReader::getFloatForKey(key, 0);
    // "%f" keeps six decimals.
    if (std::isfinite(real) && std::fabs(back - real) > 1e-6f + std::fabs(real) * 1e-6f) std::abort();
    return 0;
}
