// What a draw pass produces: quads in world space (design points) and stencil markers, in drawing
// order after a stable sort by global z. Renderers consume it; tests read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/geometry.h"
#include "engine/render/blend_func.h"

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

// Where a node writes one quad: four vertices in a command or straight in a renderer's vertex
// storage, the order the target keeps the corners in, and how texture coordinates map into the
// target's texture (an atlas page). A null `v` drops the quad.
struct QuadSlot {
    Vertex* v = nullptr;
    const uint8_t* order = nullptr;  // order[i]: where corner i (bl, br, tl, tr) goes
    float u0 = 0, v0 = 0, su = 1, sv = 1;
};
// The corner order of a command's quad.
extern const uint8_t kCornerOrder[4];

// setQuadVertices for a slot.
inline void writeQuad(const QuadSlot& slot, const AffineTransform& t, const Vec2 (&corners)[4], const Vec2 (&uv)[4],
                      const Color3B& color, uint8_t opacity) {
    for (int i = 0; i < 4; ++i) {
        Vertex& v = slot.v[slot.order[i]];
        const Vec2& p = corners[i];
        v.x = t.a * p.x + t.c * p.y + t.tx;
        v.y = t.b * p.x + t.d * p.y + t.ty;
        v.r = color.r;
        v.g = color.g;
        v.b = color.b;
        v.a = opacity;
        v.u = slot.u0 + uv[i].x * slot.su;
        v.v = slot.v0 + uv[i].y * slot.sv;
    }
}

// A renderer that takes the frame as the visit makes it, when nothing needs sorting: quads go
// straight into its vertex storage, so no command list is built and copied again.
class QuadStream {
public:
    virtual ~QuadStream() = default;
    // A quad that continues the run under way (same texture and blend, room left in the storage
    // and the draw) is handed out here without a call; the first of a run goes to startQuad.
    QuadSlot addQuad(Texture2D* texture, const BlendFunc& blend) {
        if (texture == run_.texture && blend == run_.blend && run_.next != run_.end) {
            QuadSlot slot = run_.slot;
            slot.v = run_.next;
            run_.next += 4;
            return slot;
        }
        return startQuad(texture, blend);
    }
    virtual void stencilBegin(bool inverted, float alphaThreshold) = 0;
    virtual void stencilContentBegin() = 0;
    virtual void stencilEnd() = 0;

protected:
    // Any quad that addQuad does not take itself; may open a run for the quads after it.
    virtual QuadSlot startQuad(Texture2D* texture, const BlendFunc& blend) = 0;
    // The quads addQuad hands out on its own: four vertices each from `next` on, until `end`.
    // A run with next == end takes none.
    struct Run {
        const Texture2D* texture = nullptr;
        BlendFunc blend;
        Vertex* next = nullptr;
        Vertex* end = nullptr;
        QuadSlot slot;  // all but v
    };
    Run run_;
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
    // What a child multiplies its own opacity and colour with: the parent's displayed values when
    // the parent cascades them, else opaque white.
    uint8_t inheritedOpacity = 255;
    Color3B inheritedColor = Color3B::white();
    // Inside a clipping group every command takes the group's global z so that the group stays
    // together through the sort.
    int clipDepth = 0;
    float clipGlobalZ = 0;

    float globalZFor(float nodeGlobalZ) const { return clipDepth > 0 ? clipGlobalZ : nodeGlobalZ; }

    render::QuadSlot addQuad(Texture2D* texture, const BlendFunc& blend, float nodeGlobalZ) {
        if (stream) return stream->addQuad(texture, blend);
        render::QuadCommand& quad = list.addQuad(globalZFor(nodeGlobalZ));
        quad.texture = texture;
        quad.blend = blend;
        render::QuadSlot slot;
        slot.v = quad.v;
        slot.order = render::kCornerOrder;
        return slot;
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
};

}  // namespace engine
