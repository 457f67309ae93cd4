// Reading the bound framebuffer back as a picture: RGBA8, row 0 at the top, alpha forced opaque
// as a screen shows it.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/desktop/gl_functions.h"

namespace engine {
namespace desktop {

std::vector<unsigned char> readFramebuffer(const GLFunctions& gl, int width, int height);
// readFramebuffer written as a PNG; false with a log line on failure.
bool saveFramebufferPNG(const GLFunctions& gl, int width, int height, const std::string& path);

}  // namespace desktop
}  // namespace engine
