// Framebuffer read-back for screenshots.
#include "engine/platform/desktop/gl_readback.h"

#include <cstring>

#include "engine/res/image.h"

namespace engine {
namespace desktop {

// Copies the bound framebuffer, from its bottom-left corner, into a second buffer with the rows
// reversed and alpha set to 255; the PNG writer passes that through an Image. The context must be
// current. A size of zero or less gives an empty vector, which the writer reports as false.
std::vector<unsigned char> readFramebuffer(const GLFunctions& gl, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const size_t stride = size_t(width) * 4;
    std::vector<unsigned char> rows(stride * height);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's row 0 is the bottom one; pictures start at the top.
    std::vector<unsigned char> flipped(rows.size());
    for (int y = 0; y < height; ++y) {
        // With a height of 3, row 0 comes from row 2 and row 1 stays.
        std::memcpy(flipped.data() + size_t(y) * stride, rows.data() + size_t(height - 1 - y) * stride, stride);
    }
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return flipped;
}

bool saveFramebufferPNG(const GLFunctions& gl, int width, int height, const std::string& path) {
    std::vector<unsigned char> pixels = readFramebuffer(gl, width, height);
    Image image;
    if (pixels.empty() || !image.initWithRawData(pixels.data(), width, height)) return false;
    return image.saveToPNG(path);
}

}  // namespace desktop
}  // namespace engine
