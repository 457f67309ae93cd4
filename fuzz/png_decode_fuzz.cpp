// Fuzzes PNG decoding: any bytes must either decode to a consistent RGBA8 image or be refused cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/log.h"
#include "engine/res/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::setLogToStderr(false), true);
    (void)quiet;

    engine::Image image;
    std::string error;
    if (image.decode(data, size, error)) {
        if (image.getWidth() <= 0 || image.getHeight() <= 0) std::abort();
        if (image.getDataLen() != size_t(image.getWidth()) * size_t(image.getHeight()) * 4) std::abort();
    } else {
        if (error.empty() || image.getWidth() != 0 || image.getDataLen() != 0) std::abort();
    }
    return 0;
}
