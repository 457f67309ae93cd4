// The batched sprite renderer: command list -> vertices and draw runs -> GL calls.
#include "engine/platform/desktop/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/base/log.h"

namespace engine {
namespace desktop {
namespace {

// What a clipping level is doing, to restore the parent's state when a nested group ends.
struct ClipLevel {
    bool inverted = false;
    bool inContent = false;
    float threshold = 1;
};

constexpr GLenum kGLQuads = 0x0007;  // desktop GL only

GLuint stencilBit(int depth) { return 1u << (depth - 1); }
// All the bits of this level and the levels around it: content must be inside every enclosing mask.
GLuint stencilBitsUpTo(int depth) { return (1u << depth) - 1; }

}  // namespace

GLRenderer::GLRenderer(const GLFunctions& gl) : gl_(gl), textures_(gl), offscreen_(gl) {}

std::unique_ptr<GLRenderer> GLRenderer::create(const GLFunctions& gl) {
    std::unique_ptr<GLRenderer> renderer(new GLRenderer(gl));
    if (!renderer->init()) return nullptr;
    return renderer;
}

bool GLRenderer::init() {
    if (!buildSpriteProgram(gl_, &sprite_) || !buildPlainProgram(gl_, &plain_) || !buildStencilProgram(gl_, &stencil_))
        return false;
    quads_ = gl_.desktop;
    if (!quads_) {
        // Every quad is two triangles over its corners bottom-left, bottom-right, top-left, top-right.
        std::vector<GLushort> indices(kMaxBatchQuads * 6);
        for (unsigned q = 0; q < kMaxBatchQuads; ++q) {
            GLushort base = static_cast<GLushort>(q * 4);
            const GLushort corners[6] = {0, 1, 2, 2, 1, 3};
            for (int i = 0; i < 6; ++i) indices[q * 6 + i] = static_cast<GLushort>(base + corners[i]);
        }
        gl_.GenBuffers(1, &indexBuffer_);
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                       indices.data(), GL_STATIC_DRAW);
    }
    if (!clientArrays_) gl_.GenBuffers(1, &vertexBuffer_);
    vertices_.resize(4096);
    ops_.reserve(256);
    return true;
}

GLRenderer::~GLRenderer() {
    offscreen_.destroy();
    if (vertexBuffer_) gl_.DeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) gl_.DeleteBuffers(1, &indexBuffer_);
    destroyProgram(gl_, &sprite_);
    destroyProgram(gl_, &plain_);
    destroyProgram(gl_, &stencil_);
}

void GLRenderer::setTargetSize(int width, int height) {
    targetWidth_ = width > 0 ? width : 1;
    targetHeight_ = height > 0 ? height : 1;
}

void GLRenderer::render(const render::CommandList& list, const Vec2& visibleOrigin, const Size& visibleSize,
                        const Color4B& clear) {
    beginStream();
    for (const render::Command& command : list.commands) {
        switch (command.type) {
            case render::CommandType::Quad: {
                const render::QuadCommand& quad = command.quad;
                uint32_t colors = kOpaqueWhite;
                for (const render::Vertex& v : quad.v) colors &= Color4B(v.r, v.g, v.b, v.a).bits();
                const render::QuadSlot& slot = addQuad(quad.texture, quad.blend, colors);
                if (!slot.v) break;
                for (int i = 0; i < 4; ++i) {
                    const render::Vertex& in = quad.v[i];
                    render::Vertex& out = slot.v[slot.map.slotOf(i)];
                    out = in;
                    out.u = slot.map.u0 + in.u * slot.map.su;
                    out.v = slot.map.v0 + in.v * slot.map.sv;
                }
                break;
            }
            case render::CommandType::StencilBegin:
                stencilBegin(command.stencil.inverted, command.stencil.alphaThreshold);
                break;
            case render::CommandType::StencilContentBegin:
                stencilContentBegin();
                break;
            case render::CommandType::StencilEnd:
                stencilEnd();
                break;
        }
    }
    renderStream(visibleOrigin, visibleSize, clear);
}

render::QuadStream* GLRenderer::beginStream() {
    stats_ = render::DrawStats();
    run_ = Run();
    vertexCount_ = 0;
    // The storage is kept, and only the visit's writers write into it (the copy-back quad is
    // handed out as theirs are).
    nextFrame();
    ops_.clear();
    lastTexture_ = nullptr;
    clipDepth_ = 0;
    inMask_ = false;
    return this;
}

void GLRenderer::renderStream(const Vec2& visibleOrigin, const Size& visibleSize, const Color4B& clear) {
    closeRun();
    // Clipping needs a stencil: without one in the target, this frame is drawn offscreen.
    GLint target = 0;
    wentOffscreen_ = false;
    if (stats_.stencilGroups > 0 && !targetHasStencil_) {
        gl_.GetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        wentOffscreen_ = offscreen_.ensure(targetWidth_, targetHeight_, true);
        if (!wentOffscreen_) {
            gl_.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
            engine::log("GL: no stencil for clipping this frame; it is drawn unclipped");
        }
    }
    if (wentOffscreen_) {
        // The whole target, once, at the end of the vertices: the copy back.
        copyQuad_ = static_cast<uint32_t>(vertexCount_ / 4);
        pushCorners(render::Vertex{-1, -1, 255, 255, 255, 255, 0, 0}, render::Vertex{1, -1, 255, 255, 255, 255, 1, 0},
                    render::Vertex{-1, 1, 255, 255, 255, 255, 0, 1}, render::Vertex{1, 1, 255, 255, 255, 255, 1, 1});
    }

    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Disable(GL_STENCIL_TEST);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.StencilMask(0xFF);
    gl_.ClearStencil(0);

    // Bars around a picture that does not fill the target, then everything else kept inside it.
    int x = 0, y = 0, w = targetWidth_, h = targetHeight_;
    bool boxed = viewport_.size.width >= 1 && viewport_.size.height >= 1;
    if (boxed) {
        x = static_cast<int>(std::lround(viewport_.origin.x));
        y = static_cast<int>(std::lround(viewport_.origin.y));
        w = static_cast<int>(std::lround(viewport_.size.width));
        h = static_cast<int>(std::lround(viewport_.size.height));
        gl_.Disable(GL_SCISSOR_TEST);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        gl_.Enable(GL_SCISSOR_TEST);
        gl_.Scissor(x, y, w, h);
    }
    gl_.Viewport(x, y, w, h);
    gl_.ClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (vertexCount_ > 0) execute(visibleOrigin, visibleSize);
    if (boxed) gl_.Disable(GL_SCISSOR_TEST);
    if (wentOffscreen_) copyOffscreenTo(target);
}

void GLRenderer::copyOffscreenTo(GLint framebuffer) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    gl_.Viewport(0, 0, targetWidth_, targetHeight_);
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.Disable(GL_STENCIL_TEST);
    gl_.Disable(GL_BLEND);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The quad is in clip space already.
    useProgram(sprite_);
    gl_.Uniform4f(sprite_.projection, 1, 1, 0, 0);
    gl_.BindTexture(GL_TEXTURE_2D, offscreen_.colorTexture());
    boundTexture_ = offscreen_.colorTexture();
    Op op;
    op.firstQuad = copyQuad_;
    op.quads = 1;
    drawRun(op);
    --stats_.drawCalls;  // the copy is not one of the frame's draws
    gl_.Enable(GL_BLEND);
}

void GLRenderer::stencilBegin(bool inverted, float alphaThreshold) {
    closeRun();
    Op op;
    op.type = OpType::StencilBegin;
    op.inverted = inverted;
    op.threshold = alphaThreshold;
    ops_.push_back(op);
    if (clipDepth_ < kMaskStackDepth) maskStack_[clipDepth_] = inMask_;
    ++clipDepth_;
    inMask_ = true;
    ++stats_.stencilGroups;
}

void GLRenderer::stencilContentBegin() {
    closeRun();
    Op op;
    op.type = OpType::StencilContent;
    ops_.push_back(op);
    inMask_ = false;
}

void GLRenderer::stencilEnd() {
    closeRun();
    Op op;
    op.type = OpType::StencilEnd;
    ops_.push_back(op);
    if (clipDepth_ > 0) --clipDepth_;
    inMask_ = clipDepth_ < kMaskStackDepth ? maskStack_[clipDepth_] : false;
}

void GLRenderer::closeRun() {
    render::Vertex* taken = vertices_.data() + vertexCount_;
    if (run_.next > taken) {
        auto quads = static_cast<uint32_t>((run_.next - taken) / 4);
        vertexCount_ += size_t(quads) * 4;
        ops_.back().quads += quads;
        ops_.back().colors &= run_.colors;
        stats_.quads += quads;
    }
    run_.colors = kOpaqueWhite;
    run_.texture = nullptr;
    run_.next = run_.end = nullptr;
}

const render::QuadSlot& GLRenderer::startQuad(Texture2D* texture, const BlendFunc& blend, uint32_t color) {
    closeRun();
    static const render::QuadSlot kDropped;
    Op* last = ops_.empty() || ops_.back().type != OpType::Draw ? nullptr : &ops_.back();
    TextureSlot slot;
    if (texture && texture == lastTexture_) {
        // Runs of one texture are the rule; textures cannot go away in the middle of a frame.
        slot = lastSlot_;
    } else if (texture) {
        const TextureSlot* found = textures_.slotFor(texture);
        if (!found) return kDropped;
        slot = *found;
        lastTexture_ = texture;
        lastSlot_ = slot;
    } else {
        // A plain colour quad samples a white texel: the bound page's own when it has one.
        float u, v;
        if (last && textures_.whiteIn(last->texture, &u, &v)) {
            slot.name = last->texture;
            slot.u0 = u;
            slot.v0 = v;
        } else {
            slot = textures_.whiteSlot();
        }
        slot.su = slot.sv = 0;
    }
    if (!last || last->texture != slot.name || last->blend != blend || last->mask != inMask_ ||
        (!quads_ && last->quads >= kMaxBatchQuads)) {
        Op op;
        op.type = OpType::Draw;
        op.mask = inMask_;
        op.texture = slot.name;
        op.blend = blend;
        op.firstQuad = static_cast<uint32_t>(vertexCount_ / 4);
        ops_.push_back(op);
        last = &ops_.back();
    }
    ++last->quads;
    last->colors &= color;
    ++stats_.quads;
    render::Vertex* corners = grabQuad();
    // GL_QUADS goes round the corners (bl, br, tr, tl); the triangles' indices take them as made.
    render::QuadSlot& out = run_.slot;
    out.v = corners;
    out.map.round = quads_ ? 1 : 0;
    out.map.u0 = slot.u0;
    out.map.v0 = slot.v0;
    out.map.su = slot.su;
    out.map.sv = slot.sv;
    out.map.id = texture ? slot.mappingId : 0;
    if (texture) {
        // The quads after this one with the same texture and blend join the draw without a call,
        // as far as the storage goes and, for indexed draws, the draw's index range.
        size_t room = vertices_.size() - vertexCount_;
        if (!quads_) room = std::min(room, size_t(kMaxBatchQuads - last->quads) * 4);
        run_.texture = texture;
        run_.blend = blend;
        run_.next = vertices_.data() + vertexCount_;
        run_.end = run_.next + room;
    }
    return out;
}

render::Vertex* GLRenderer::grabQuad() {
    // The storage only grows, and is not cleared between frames: every vertex handed out is written.
    if (vertexCount_ + 4 > vertices_.size()) {
        vertices_.resize(vertices_.size() * 2);
        storageMoved();
    }
    render::Vertex* quad = &vertices_[vertexCount_];
    vertexCount_ += 4;
    return quad;
}

void GLRenderer::pushCorners(const render::Vertex& bl, const render::Vertex& br, const render::Vertex& tl,
                             const render::Vertex& tr) {
    render::Vertex* v = grabQuad();
    v[0] = bl;
    v[1] = br;
    // GL_QUADS goes round the corners.
    v[2] = quads_ ? tr : tl;
    v[3] = quads_ ? tl : tr;
}

void GLRenderer::useProgram(const SpriteProgram& program) {
    if (boundProgram_ == program.program) return;
    gl_.UseProgram(program.program);
    boundProgram_ = program.program;
}

void GLRenderer::drawRun(const Op& op) {
    // From the frame's vertices themselves, or from the buffer they were copied into: then the
    // "pointer" is an offset into the buffer, worked out as a number (arithmetic on a null pointer
    // is undefined, and the optimiser may take it as such).
    const uintptr_t base = (clientArrays_ ? reinterpret_cast<uintptr_t>(vertices_.data()) : 0) +
                           size_t(op.firstQuad) * 4 * sizeof(render::Vertex);
    const GLsizei stride = sizeof(render::Vertex);
    auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    gl_.VertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(render::Vertex, x)));
    gl_.VertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(render::Vertex, r)));
    gl_.VertexAttribPointer(kAttribUV, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(render::Vertex, u)));
    if (quads_) {
        // Offsets above already point at the run's first vertex.
        gl_.DrawArrays(kGLQuads, 0, static_cast<GLsizei>(op.quads * 4));
    } else {
        gl_.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(op.quads * 6), GL_UNSIGNED_SHORT, nullptr);
    }
    ++stats_.drawCalls;
}

void GLRenderer::execute(const Vec2& visibleOrigin, const Size& visibleSize) {
    if (clientArrays_) {
        // The draws read the vertices where the visit wrote them: no copy into a buffer first.
        gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        const size_t bytes = vertexCount_ * sizeof(render::Vertex);
        gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        // New storage of the frame's size, filled in the same call: the driver can keep drawing
        // last frame's while it copies, and has nothing to clear first (which orphaning a larger,
        // empty buffer and filling part of it costs on a software rasteriser).
        gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices_.data(), GL_STREAM_DRAW);
    }
    if (!quads_) gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    gl_.EnableVertexAttribArray(kAttribPosition);
    gl_.EnableVertexAttribArray(kAttribColor);
    gl_.EnableVertexAttribArray(kAttribUV);

    float w = visibleSize.width > 0 ? visibleSize.width : 1, h = visibleSize.height > 0 ? visibleSize.height : 1;
    float sx = 2 / w, sy = 2 / h;
    float tx = -1 - visibleOrigin.x * sx, ty = -1 - visibleOrigin.y * sy;
    for (const SpriteProgram* program : {&stencil_, &plain_, &sprite_}) {
        gl_.UseProgram(program->program);
        gl_.Uniform4f(program->projection, sx, sy, tx, ty);
    }
    boundProgram_ = sprite_.program;
    gl_.ActiveTexture(GL_TEXTURE0);
    boundTexture_ = 0;
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    gl_.Enable(GL_BLEND);
    boundBlend_ = BlendFunc::alphaNonPremultiplied();
    gl_.BlendFunc(boundBlend_.src, boundBlend_.dst);

    ClipLevel levels[kMaxClipDepth + 1];
    int depth = 0;
    auto enterMaskState = [&](int level) {
        GLuint bit = stencilBit(level);
        gl_.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl_.StencilMask(bit);
        gl_.StencilFunc(GL_NEVER, static_cast<GLint>(bit), bit);
        gl_.StencilOp(levels[level].inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
        // A threshold of 1 or more takes whole quads: nothing is discarded.
        useProgram(stencil_);
        gl_.Uniform1f(stencil_.alphaThreshold, levels[level].threshold >= 1 ? -1.0f : levels[level].threshold);
    };
    auto enterContentState = [&](int level) {
        GLuint bits = stencilBitsUpTo(level);
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_.StencilMask(0);
        gl_.StencilFunc(GL_EQUAL, static_cast<GLint>(bits), bits);
        gl_.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    };

    for (const Op& op : ops_) {
        switch (op.type) {
            case OpType::Draw: {
                if (op.mask && depth > kMaxClipDepth) continue;  // that level has no bit: no mask
                useProgram(op.mask ? stencil_ : op.colors == kOpaqueWhite ? plain_ : sprite_);
                if (boundTexture_ != op.texture) {
                    gl_.BindTexture(GL_TEXTURE_2D, op.texture);
                    boundTexture_ = op.texture;
                }
                if (boundBlend_ != op.blend) {
                    gl_.BlendFunc(op.blend.src, op.blend.dst);
                    boundBlend_ = op.blend;
                }
                drawRun(op);
                break;
            }
            case OpType::StencilBegin: {
                ++depth;
                if (depth > kMaxClipDepth) {
                    if (!warnedDepth_)
                        engine::log("GL: clipping nested deeper than %d levels draws unclipped", kMaxClipDepth);
                    warnedDepth_ = true;
                    continue;
                }
                levels[depth].inverted = op.inverted;
                levels[depth].inContent = false;
                levels[depth].threshold = op.threshold;
                GLuint bit = stencilBit(depth);
                gl_.Enable(GL_STENCIL_TEST);
                // Start this level's bit from "nothing masked": clear for normal, set for inverted.
                gl_.StencilMask(bit);
                gl_.ClearStencil(op.inverted ? 0xFF : 0);
                gl_.Clear(GL_STENCIL_BUFFER_BIT);
                enterMaskState(depth);
                break;
            }
            case OpType::StencilContent:
                if (depth < 1 || depth > kMaxClipDepth) continue;
                levels[depth].inContent = true;
                enterContentState(depth);
                break;
            case OpType::StencilEnd:
                if (depth < 1) continue;
                --depth;
                if (depth >= kMaxClipDepth) continue;
                if (depth == 0) {
                    gl_.Disable(GL_STENCIL_TEST);
                    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                } else if (levels[depth].inContent) {
                    enterContentState(depth);
                } else {
                    enterMaskState(depth);
                }
                break;
        }
    }
    if (depth > 0) gl_.Disable(GL_STENCIL_TEST);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.StencilMask(0xFF);
}

}  // namespace desktop
}  // namespace engine
