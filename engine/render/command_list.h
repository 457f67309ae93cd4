// What a draw pass produces: quads in world space (design points) and stencil markers, in drawing
// order after a stable sort by global z. Renderers consume it; tests read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/geometry.h"
#include "engine/render/blend_func.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

class Texture2D;

namespace render {

// x, y: world position in design points (y up). r, g, b: the node's displayed colour; a: its
// displayed opacity (straight alpha, like the textures). u, v: normalised, v = 0 at the top row.
struct Vertex {
    float x = 0, y = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

// A textured (or, with a null texture, plain coloured) quad. Corners: bottom-left, bottom-right,
// top-left, top-right in the node's own orientation.
struct QuadCommand {
    Texture2D* texture = nullptr;
    Vertex v[4];
    BlendFunc blend;
    float globalZ = 0;
};

// Opens a clipping group: the quads up to StencilContentBegin build the mask (pixels whose alpha is
// above the threshold; a threshold >= 1 takes whole quads); the content up to StencilEnd is then
// drawn where the mask is set, or where it is not when inverted.
struct StencilBegin {
    bool inverted = false;
    float alphaThreshold = 1;
};

enum class CommandType : uint8_t { Quad, StencilBegin, StencilContentBegin, StencilEnd };

struct Command {
    CommandType type = CommandType::Quad;
    float globalZ = 0;
    uint32_t sequence = 0;  // emission order, the tie-break that keeps the sort stable
    QuadCommand quad;       // for Quad
    StencilBegin stencil;   // for StencilBegin
};

// Storage is kept between frames so that a warm draw pass allocates nothing.
class CommandList {
public:
    std::vector<Command> commands;

    void clear() { commands.clear(); }
    size_t size() const { return commands.size(); }
    bool empty() const { return commands.empty(); }

    QuadCommand& addQuad(float globalZ);
    void addStencilBegin(float globalZ, bool inverted, float alphaThreshold);
    void addStencilContentBegin(float globalZ);
    void addStencilEnd(float globalZ);

    // Stable by emission order among equal global z; allocation-free.
    void sortByGlobalZ();
    unsigned quadCount() const;

private:
    Command& push(CommandType type, float globalZ);
};

// Fills the four vertices of a quad: the corners (bl, br, tl, tr) in node space taken to world space,
// with one colour, one opacity and the given texture coordinates.
void setQuadVertices(QuadCommand& quad, const AffineTransform& nodeToWorld, const Vec2 (&corners)[4],
                     const Vec2 (&uv)[4], const Color3B& color, uint8_t opacity);

// How a target takes a quad's corners and texture coordinates: the corner order (bl, br, tl, tr,
// or round the quad, bl, br, tr, tl, as GL_QUADS does) and the place of the texture in the
// target's texture (an atlas page). `id` names the mapping: two with one id are the same, so a
// node can keep what it made for one and compare a number. Targets take ids from newId(); 0 is a
// mapping that nothing keeps (plain colour quads).
struct QuadMapping {
    float u0 = 0, v0 = 0, su = 1, sv = 1;
    uint32_t round = 0;  // 1: round the quad
    uint32_t id = 0;     // a target that sets no id gets nothing kept

    // The mapping of a command's quad: corners as made, coordinates as given.
    static constexpr uint32_t kAsGiven = 1;
    // A new id, never handed out before in this process (frame-loop thread).
    static uint32_t newId();
    // Where corner i (bl, br, tl, tr) goes.
    int slotOf(int corner) const { return round && corner >= 2 ? 5 - corner : corner; }
};

// Where a node writes one quad: four vertices in a command or straight in a renderer's vertex
// storage, and how the target maps them. A null `v` drops the quad.
struct QuadSlot {
    Vertex* v = nullptr;
    QuadMapping map;
};

// setQuadVertices for a slot.
inline void writeQuad(const QuadSlot& slot, const AffineTransform& t, const Vec2 (&corners)[4], const Vec2 (&uv)[4],
                      const Color3B& color, uint8_t opacity) {
    for (int i = 0; i < 4; ++i) {
        Vertex& v = slot.v[slot.map.slotOf(i)];
        const Vec2& p = corners[i];
        v.x = t.a * p.x + t.c * p.y + t.tx;
        v.y = t.b * p.x + t.d * p.y + t.ty;
        v.r = color.r;
        v.g = color.g;
        v.b = color.b;
        v.a = opacity;
        v.u = slot.map.u0 + uv[i].x * slot.map.su;
        v.v = slot.map.v0 + uv[i].y * slot.map.sv;
    }
}

// Four corners of a quad in node space, in a target's corner order, kept by nodes that draw the
// same quad frame after frame. Each coordinate is held twice, side by side, in the lanes that
// LinearCorners' pairs (x, y of one corner, x, y of the next) take it in.
struct QuadCorners {
    alignas(16) float x[2][4];  // corners 0 and 1, then 2 and 3: {x, x, x', x'}
    alignas(16) float y[2][4];
    void set(int corner, float px, float py) {
        float* xs = &x[corner / 2][(corner % 2) * 2];
        float* ys = &y[corner / 2][(corner % 2) * 2];
        xs[0] = xs[1] = px;
        ys[0] = ys[1] = py;
    }
    float cornerX(int corner) const { return x[corner / 2][(corner % 2) * 2]; }
    float cornerY(int corner) const { return y[corner / 2][(corner % 2) * 2]; }
};

// Kept corners through the linear part (a, b, c, d) of the transform they were last placed
// with, so that a frame that only moves the quad adds the translation and nothing else. The
// arithmetic is writeQuad's, x = (a * px + c * py) + tx, so the pixels are the same (as long as
// the compiler fuses no multiply-adds, which it does not for x86-64 or WebAssembly as built here).
struct LinearCorners {
    alignas(16) float xy[2][4];      // corners 0 and 1, then 2 and 3: {x, y, x', y'} before + (tx, ty)
    alignas(16) uint32_t linear[4];  // the bits of the a, b, c, d they were worked out with

    // Worked out with this transform's linear part: compared bit for bit, so that a NaN or a
    // negative zero is never taken for another value.
    bool holdsFor(const AffineTransform& t) const {
#if defined(__SSE2__)
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&t.a));
        const __m128i then = _mm_load_si128(reinterpret_cast<const __m128i*>(linear));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(now, then)) == 0xFFFF;
#else
        return std::memcmp(&t.a, linear, sizeof linear) == 0;
#endif
    }
    void take(const QuadCorners& corners, const AffineTransform& t);
};

// Writes the positions of four vertices whose colour and texture coordinates are there already,
// from corners that hold for t's linear part.
[[gnu::always_inline]] inline void placeTranslated(Vertex* out, const LinearCorners& placed, const AffineTransform& t) {
#if defined(__SSE2__)
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&t.tx)));
    const __m128 shift = _mm_movelh_ps(low, low);
    for (int half = 0; half < 2; ++half) {
        const __m128 at = _mm_add_ps(_mm_load_ps(placed.xy[half]), shift);
        _mm_storel_pi(reinterpret_cast<__m64*>(&out[2 * half].x), at);
        _mm_storeh_pi(reinterpret_cast<__m64*>(&out[2 * half + 1].x), at);
    }
#else
    for (int i = 0; i < 4; ++i) {
        out[i].x = placed.xy[i / 2][(i % 2) * 2] + t.tx;
        out[i].y = placed.xy[i / 2][(i % 2) * 2 + 1] + t.ty;
    }
#endif
}

// The same, with the corners worked out afresh first when t's linear part is not theirs.
[[gnu::always_inline]] inline void placeCorners(Vertex* out, LinearCorners& placed, const QuadCorners& corners,
                                                const AffineTransform& t) {
    if (!placed.holdsFor(t)) placed.take(corners, t);
    placeTranslated(out, placed, t);
}

// A renderer that takes the frame as the visit makes it, when nothing needs sorting: quads go
// straight into its vertex storage, so no command list is built and copied again.
class QuadStream {
public:
    virtual ~QuadStream() = default;
    // The colour of a quad's four vertices, r, g, b, a from the lowest byte up, when the writer
    // gives them all one (a sprite does); kMixedColors when it does not say. Runs whose quads are
    // all opaque white can be drawn without the tint.
    static constexpr uint32_t kMixedColors = 0;
    static constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

    // A quad that continues the run under way (same texture and blend, room left in the storage
    // and the draw) is handed out here without a call; the first of a run goes to startQuad. The
    // slot stays valid until the next call.
    const QuadSlot& addQuad(Texture2D* texture, const BlendFunc& blend, uint32_t color = kMixedColors) {
        if (Vertex* v = continueRun(texture, blend, color)) {
            run_.slot.v = v;
            return run_.slot;
        }
        return startQuad(texture, blend, color);
    }
    // The next four vertices of the run under way when it takes this texture and blend, else null
    // (the quad then goes through addQuad); runMapping() tells how they map.
    Vertex* continueRun(const Texture2D* texture, const BlendFunc& blend, uint32_t color) {
        if (texture != run_.texture || blend != run_.blend || run_.next == run_.end) return nullptr;
        Vertex* v = run_.next;
        run_.next += 4;
        run_.colors &= color;
        return v;
    }
    const QuadMapping& runMapping() const { return run_.slot.map; }

    // continueRun for a writer that hands itself many quads in a row (the draw walk over a run
    // of sprites): the run's state held apart, in what the compiler may keep in registers, and
    // given back when the cursor ends. Nothing else may use the stream while a cursor is open.
    class Cursor {
    public:
        explicit Cursor(QuadStream& stream)
            : stream_(stream),
              mapKey_(uint64_t(stream.run_.slot.map.id) << 32),
              texture_(stream.run_.texture),
              blend_(stream.run_.blend.bits()),
              next_(stream.run_.next),
              // A run without a texture (a stream may open one for plain colour quads) takes no
              // sprite's quad: sprites whose quad is not ready compare as having none.
              end_(stream.run_.texture ? stream.run_.end : stream.run_.next),
              frameStamp_(stream.frameStamp_),
              keptStamp_(stream.keptStamp_) {}
        ~Cursor() {
            stream_.run_.next = next_;
            stream_.run_.colors &= colors_;
        }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        // The run takes a quad of this texture and blend, and has room for it.
        bool takes(const Texture2D* texture, const BlendFunc& blend) const {
            return texture == texture_ && blend.bits() == blend_ && next_ != end_;
        }
        // The next four vertices, once takes() has said yes; taken (with their colour) by
        // advance() once written.
        Vertex* next() const { return next_; }
        void advance(uint32_t color) {
            next_ += 4;
            colors_ &= color;
        }
        // The mapping's id in the high word, for keys of (mapping, look).
        uint64_t mappingKey() const { return mapKey_; }
        uint32_t frameStamp() const { return frameStamp_; }
        uint32_t keptStamp() const { return keptStamp_; }

    private:
        QuadStream& stream_;
        const uint64_t mapKey_;
        const Texture2D* const texture_;
        const uint64_t blend_;
        Vertex* next_;
        Vertex* const end_;
        const uint32_t frameStamp_, keptStamp_;
        uint32_t colors_ = kOpaqueWhite;
    };

    // A renderer may keep its vertex storage from one frame to the next and write nothing into it
    // itself: then a writer handed the very vertices it wrote in the frame before finds them as
    // it left them, and needs to write only what has changed. frameStamp() names the frame under
    // way; keptStamp() the frame whose vertices are still in place, and is one no writer ever
    // recorded when none are (a renderer that does not keep them, the first frame, or storage
    // that has moved).
    uint32_t frameStamp() const { return frameStamp_; }
    uint32_t keptStamp() const { return keptStamp_; }
    virtual void stencilBegin(bool inverted, float alphaThreshold) = 0;
    virtual void stencilContentBegin() = 0;
    virtual void stencilEnd() = 0;

protected:
    // Any quad that addQuad does not take itself; may open a run for the quads after it. The slot
    // stays valid until the next call.
    virtual const QuadSlot& startQuad(Texture2D* texture, const BlendFunc& blend, uint32_t color) = 0;
    // The quads addQuad hands out on its own: four vertices each from `next` on, until `end`.
    // A run with next == end takes none.
    struct Run {
        const Texture2D* texture = nullptr;
        BlendFunc blend;
        Vertex* next = nullptr;
        Vertex* end = nullptr;
        QuadSlot slot;                   // v: the run's latest quad
        uint32_t colors = kOpaqueWhite;  // the colours handed in, and-ed
    };
    Run run_;

    // For renderers that keep their storage. nextFrame() at the start of every frame; storageMoved()
    // whenever the storage moves or something other than the writers writes into it, after which
    // nothing written before is taken as still in place.
    void nextFrame() {
        keptStamp_ = frameStamp_ != 0 ? frameStamp_ : kNoStamp;
        frameStamp_ = newStamp();
    }
    void storageMoved() {
        keptStamp_ = kNoStamp;
        frameStamp_ = newStamp();
    }

private:
    static constexpr uint32_t kNoStamp = ~uint32_t(0);
    // Unique across streams, so that vertices one renderer kept are never taken for another's.
    static uint32_t newStamp();
    uint32_t frameStamp_ = 0;  // 0: the frames of a renderer that keeps nothing
    uint32_t keptStamp_ = kNoStamp;
};

}  // namespace render

// The state a visit carries down the tree while it fills a command list.
struct DrawContext {
    explicit DrawContext(render::CommandList& target, render::QuadStream* streamTo = nullptr)
        : list(target), stream(streamTo) {}

    // Nodes draw through addQuad and the stencil calls, which go to the stream when there is one
    // and to the list otherwise.
    render::CommandList& list;
    render::QuadStream* stream = nullptr;
    // What a child multiplies its own colour (r, g, b) and opacity (a) with: the parent's displayed
    // values where the parent cascades them, else opaque white.
    Color4B inherited;
    // Inside a clipping group every command takes the group's global z so that the group stays
    // together through the sort.
    int clipDepth = 0;
    float clipGlobalZ = 0;

    float globalZFor(float nodeGlobalZ) const { return clipDepth > 0 ? clipGlobalZ : nodeGlobalZ; }

    // `color` as for QuadStream::addQuad. The slot stays valid until the next call.
    const render::QuadSlot& addQuad(Texture2D* texture, const BlendFunc& blend, float nodeGlobalZ,
                                    uint32_t color = render::QuadStream::kMixedColors) {
        if (stream) return stream->addQuad(texture, blend, color);
        render::QuadCommand& quad = list.addQuad(globalZFor(nodeGlobalZ));
        quad.texture = texture;
        quad.blend = blend;
        listSlot_.v = quad.v;
        return listSlot_;
    }
    void stencilBegin(float groupZ, bool inverted, float alphaThreshold) {
        if (stream) return stream->stencilBegin(inverted, alphaThreshold);
        list.addStencilBegin(groupZ, inverted, alphaThreshold);
    }
    void stencilContentBegin(float groupZ) {
        if (stream) return stream->stencilContentBegin();
        list.addStencilContentBegin(groupZ);
    }
    void stencilEnd(float groupZ) {
        if (stream) return stream->stencilEnd();
        list.addStencilEnd(groupZ);
    }

private:
    // A command's quad: corners as made, coordinates as given.
    render::QuadSlot listSlot_{nullptr, {0, 0, 1, 1, 0, render::QuadMapping::kAsGiven}};
};

}  // namespace engine
