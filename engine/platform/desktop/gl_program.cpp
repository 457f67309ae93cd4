// Shader sources (GLSL ES 1.00, or 1.20 on a desktop context that does not take ES shaders) and
// their compilation.
#include "engine/platform/desktop/gl_program.h"

#include <string>

#include "engine/base/log.h"

namespace engine {
namespace desktop {
namespace {

const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec4 u_projection;
varying lowp vec4 v_color;
varying highp vec2 v_uv;
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_color = a_color;
    v_uv = a_uv;
}
)";

// Atlas pages are 2048 texels wide: texture coordinates need more than mediump's 10 bits.
const char* const kFragmentHeader = R"(
#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
varying lowp vec4 v_color;
varying vec2 v_uv;
uniform sampler2D u_texture;
)";

const char* const kSpriteFragment = R"(
void main() {
    gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

// For quads of opaque white vertices, where the tint would multiply by exactly 1: the same pixels,
// and on a software rasteriser about a tenth less work per pixel.
const char* const kPlainFragment = R"(
void main() {
    gl_FragColor = texture2D(u_texture, v_uv);
}
)";

const char* const kStencilFragment = R"(
uniform float u_alphaThreshold;
void main() {
    vec4 color = texture2D(u_texture, v_uv) * v_color;
    if (color.a <= u_alphaThreshold) discard;
    gl_FragColor = color;
}
)";

// The same sources serve both dialects: a desktop driver that takes GLSL ES (most do) gets them as
// they are, so both paths compute alike; an older one gets 1.20 with the precision words removed.
std::string versionLine(const GLFunctions& gl) {
    if (!gl.desktop || gl.hasExtension("GL_ARB_ES2_compatibility")) return "#version 100\n";
    return "#version 120\n#define lowp\n#define mediump\n#define highp\n";
}

GLuint compile(const GLFunctions& gl, GLenum type, const std::string& body) {
    GLuint shader = gl.CreateShader(type);
    std::string source = versionLine(gl) + body;
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        gl.GetShaderInfoLog(shader, sizeof info, nullptr, info);
        engine::log("GL: %s shader does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment", info);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

bool build(const GLFunctions& gl, const char* fragmentBody, SpriteProgram* out) {
    GLuint vertex = compile(gl, GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = compile(gl, GL_FRAGMENT_SHADER, std::string(kFragmentHeader) + fragmentBody);
    if (!vertex || !fragment) {
        if (vertex) gl.DeleteShader(vertex);
        if (fragment) gl.DeleteShader(fragment);
        return false;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.BindAttribLocation(program, kAttribPosition, "a_position");
    gl.BindAttribLocation(program, kAttribColor, "a_color");
    gl.BindAttribLocation(program, kAttribUV, "a_uv");
    gl.LinkProgram(program);
    // The program keeps what it needs; the shader objects can go now.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        gl.GetProgramInfoLog(program, sizeof info, nullptr, info);
        engine::log("GL: the sprite program does not link: %s", info);
        gl.DeleteProgram(program);
        return false;
    }
    out->program = program;
    out->projection = gl.GetUniformLocation(program, "u_projection");
    out->texture = gl.GetUniformLocation(program, "u_texture");
    out->alphaThreshold = gl.GetUniformLocation(program, "u_alphaThreshold");
    gl.UseProgram(program);
    gl.Uniform1i(out->texture, 0);
    return true;
}

}  // namespace

bool buildSpriteProgram(const GLFunctions& gl, SpriteProgram* out) { return build(gl, kSpriteFragment, out); }

bool buildPlainProgram(const GLFunctions& gl, SpriteProgram* out) { return build(gl, kPlainFragment, out); }

bool buildStencilProgram(const GLFunctions& gl, SpriteProgram* out) { return build(gl, kStencilFragment, out); }

void destroyProgram(const GLFunctions& gl, SpriteProgram* program) {
    if (program->program) gl.DeleteProgram(program->program);
    *program = SpriteProgram();
}

}  // namespace desktop
}  // namespace engine
