// The sprite renderer, on GL ES 2.0 or a desktop GL compatibility context. Each frame's command list
// becomes one vertex upload and a short list of draws: consecutive quads sharing a GL texture (an
// atlas page, usually), blend and stencil state go into one draw, GL_QUADS on desktop GL (the
// drivers' fast path for rectangles), indexed triangles on ES. Clipping groups use one stencil bit
// per nesting level; a target without a stencil buffer (the window's, the capture's) gets a frame
// with clipping drawn into an offscreen framebuffer with one, then copied over pixel for pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/desktop/gl_functions.h"
#include "engine/platform/desktop/gl_offscreen.h"
#include "engine/platform/desktop/gl_program.h"
#include "engine/platform/desktop/gl_texture_store.h"
#include "engine/render/renderer.h"

namespace engine {
namespace desktop {

class GLRenderer : public render::Renderer, private render::QuadStream {
public:
    // Null with a log line when the shaders cannot be built. The context must be current whenever
    // the renderer is made, used or destroyed; `gl` must outlive it.
    static std::unique_ptr<GLRenderer> create(const GLFunctions& gl);
    ~GLRenderer() override;

    // The drawable's size in pixels; the visible rectangle is stretched over all of it unless a
    // viewport is set.
    void setTargetSize(int width, int height);
    // Where in the target the picture goes (pixels, y up); the rest is cleared to black. An empty
    // rectangle means the whole target.
    void setViewport(const Rect& pixels) { viewport_ = pixels; }
    int targetWidth() const { return targetWidth_; }
    // Whether the framebuffer bound at render() has stencil bits enough for the clipping groups
    // (kMaxClipDepth); without, frames with clipping go through the offscreen framebuffer.
    void setTargetHasStencil(bool hasStencil) { targetHasStencil_ = hasStencil; }
    // True when the last frame went through the offscreen framebuffer.
    bool lastFrameWentOffscreen() const { return wentOffscreen_; }
    bool drawsQuads() const { return quads_; }
    int targetHeight() const { return targetHeight_; }

    void render(const render::CommandList& list, const Vec2& visibleOrigin, const Size& visibleSize,
                const Color4B& clear) override;
    // The visit writes vertices straight into the storage uploaded at renderStream.
    render::QuadStream* beginStream() override;
    void renderStream(const Vec2& visibleOrigin, const Size& visibleSize, const Color4B& clear) override;

    TextureStore& textures() { return textures_; }

    // Quads one indexed draw call can take (16-bit indices); GL_QUADS draws have no limit.
    static constexpr unsigned kMaxBatchQuads = 16384;
    // Clipping groups nest this deep (one stencil bit each); deeper groups draw unclipped.
    static constexpr int kMaxClipDepth = 8;

private:
    enum class OpType : uint8_t { Draw, StencilBegin, StencilContent, StencilEnd };
    struct Op {
        OpType type = OpType::Draw;
        bool mask = false;      // Draw: a stencil-mask quad run
        bool inverted = false;  // StencilBegin
        float threshold = 1;    // StencilBegin
        GLuint texture = 0;
        BlendFunc blend;
        uint32_t firstQuad = 0, quads = 0;
        uint32_t colors = kOpaqueWhite;  // Draw: its quads' colours and-ed (opaque white: no tint)
    };

    explicit GLRenderer(const GLFunctions& gl);
    bool init();
    // The stream: quads and clipping steps of the frame under way.
    const render::QuadSlot& startQuad(Texture2D* texture, const BlendFunc& blend, uint32_t color) override;
    // Counts the quads the run handed out into the frame's vertices and last draw, and ends it.
    void closeRun();
    void stencilBegin(bool inverted, float alphaThreshold) override;
    void stencilContentBegin() override;
    void stencilEnd() override;
    void execute(const Vec2& visibleOrigin, const Size& visibleSize);
    void useProgram(const SpriteProgram& program);
    void drawRun(const Op& op);
    // Four vertices at the end of this frame's, to be written by the caller.
    render::Vertex* grabQuad();
    void pushCorners(const render::Vertex& bl, const render::Vertex& br, const render::Vertex& tl,
                     const render::Vertex& tr);
    void copyOffscreenTo(GLint framebuffer);

    const GLFunctions& gl_;
    TextureStore textures_;
    SpriteProgram sprite_, plain_, stencil_;
    GLuint vertexBuffer_ = 0, indexBuffer_ = 0;
    int targetWidth_ = 1, targetHeight_ = 1;
    Rect viewport_;
    bool quads_ = false;  // GL_QUADS (desktop GL) rather than indexed triangles
    // Vertices drawn from client memory (GL ES 2.0 and desktop GL take that; WebGL does not).
#if defined(__EMSCRIPTEN__)
    static constexpr bool clientArrays_ = false;
#else
    static constexpr bool clientArrays_ = true;
#endif
    bool targetHasStencil_ = false;
    bool wentOffscreen_ = false;
    GLOffscreen offscreen_;
    uint32_t copyQuad_ = 0;  // the copy's quad among this frame's vertices

    // Kept between frames: a warm frame allocates nothing.
    // The vertex layout is the command list's (position, colour, texture coordinates in the page).
    std::vector<render::Vertex> vertices_;  // the first vertexCount_ are this frame's
    size_t vertexCount_ = 0;
    const Texture2D* lastTexture_ = nullptr;  // this frame's last textured quad's, and its slot
    TextureSlot lastSlot_;
    std::vector<Op> ops_;
    // Whether each open clipping level is drawing its mask; a group can open inside a mask.
    static constexpr int kMaskStackDepth = kMaxClipDepth * 4;
    bool maskStack_[kMaskStackDepth] = {};
    int clipDepth_ = 0;
    bool inMask_ = false;
    bool warnedDepth_ = false;

    // GL state as last set, to skip redundant calls.
    GLuint boundProgram_ = 0, boundTexture_ = 0;
    BlendFunc boundBlend_;
};

}  // namespace desktop
}  // namespace engine
