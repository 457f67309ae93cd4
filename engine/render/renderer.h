// The interface of a backend that turns a command list into pixels (GL, or counting only).
#pragma once

#include "engine/base/color.h"
#include "engine/base/geometry.h"
#include "engine/render/command_list.h"

namespace engine {
namespace render {

struct DrawStats {
    unsigned drawCalls = 0;
    unsigned quads = 0;
    unsigned stencilGroups = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // visibleOrigin/visibleSize: the part of the design area the target shows (the projection).
    virtual void render(const CommandList& list, const Vec2& visibleOrigin, const Size& visibleSize,
                        const Color4B& clear) = 0;
    // A stream for the next frame, for renderers that take one (null: they take a list). Between
    // beginStream and renderStream the visit writes the frame; renderStream draws it.
    virtual QuadStream* beginStream() { return nullptr; }
    virtual void renderStream(const Vec2& visibleOrigin, const Size& visibleSize, const Color4B& clear) {
        (void)visibleOrigin, (void)visibleSize, (void)clear;
    }
    // The counts of the last render call.
    virtual DrawStats stats() const { return stats_; }

protected:
    DrawStats stats_;
};

// The counts a batching renderer would see: one draw call per run of quads sharing texture, blend
// and stencil state. Used by GL and null renderers alike so the numbers agree.
DrawStats countDrawCalls(const CommandList& list);

}  // namespace render
}  // namespace engine
