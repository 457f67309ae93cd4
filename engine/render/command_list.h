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

}  // namespace render

// The state a visit carries down the tree while it fills a command list.
struct DrawContext {
    explicit DrawContext(render::CommandList& target) : list(target) {}

    render::CommandList& list;
    // What a child multiplies its own opacity and colour with: the parent's displayed values when
    // the parent cascades them, else opaque white.
    uint8_t inheritedOpacity = 255;
    Color3B inheritedColor = Color3B::white();
    // Inside a clipping group every command takes the group's global z so that the group stays
    // together through the sort.
    int clipDepth = 0;
    float clipGlobalZ = 0;

    float globalZFor(float nodeGlobalZ) const { return clipDepth > 0 ? clipGlobalZ : nodeGlobalZ; }
};

}  // namespace engine
