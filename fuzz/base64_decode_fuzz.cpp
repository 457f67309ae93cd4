// Fuzzes the settings store's Base64: any text must decode without fault, and any bytes must come
// back unchanged from an encode-decode round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/store/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string decoded = peluParseData(text);
    if (decoded.size() > size) std::abort();

    std::string encoded = peluSaveData(data, size);
    if (encoded.size() != (size + 2) / 3 * 4) std::abort();
    if (peluParseData(encoded) != text) std::abort();
    return 0;
}
