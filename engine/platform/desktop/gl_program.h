// The shader programs of the sprite renderer: the textured, tinted quad, the same untinted (for
// opaque white vertices), and the stencil-mask variant that discards texels at or below the
// clipping node's alpha threshold.
#pragma once

#include "engine/platform/desktop/gl_functions.h"

namespace engine {
namespace desktop {

// Attribute slots shared by all programs (bound before linking).
enum : GLuint { kAttribPosition = 0, kAttribColor = 1, kAttribUV = 2 };

struct SpriteProgram {
    GLuint program = 0;
    GLint projection = -1;      // vec4: xy scale, zw offset, design points to clip space
    GLint texture = -1;         // sampler2D
    GLint alphaThreshold = -1;  // float, stencil program only
};

// Both false with one "GL: ..." line carrying the compiler's log on failure.
bool buildSpriteProgram(const GLFunctions& gl, SpriteProgram* out);
bool buildPlainProgram(const GLFunctions& gl, SpriteProgram* out);
bool buildStencilProgram(const GLFunctions& gl, SpriteProgram* out);
void destroyProgram(const GLFunctions& gl, SpriteProgram* program);

}  // namespace desktop
}  // namespace engine
