// The counting renderer, and the batching rule every renderer reports by.
#include "engine/render/null_renderer.h"

namespace engine {
namespace render {

DrawStats countDrawCalls(const CommandList& list) {
    DrawStats stats;
    bool open = false;  // a batch is under way
    const Texture2D* texture = nullptr;
    BlendFunc blend;
    for (const Command& command : list.commands) {
        if (command.type != CommandType::Quad) {
            // Any stencil step changes GL state, so the batch before it must be flushed.
            open = false;
            if (command.type == CommandType::StencilBegin) ++stats.stencilGroups;
            continue;
        }
        ++stats.quads;
        if (!open || command.quad.texture != texture || command.quad.blend != blend) {
            ++stats.drawCalls;
            open = true;
            texture = command.quad.texture;
            blend = command.quad.blend;
        }
    }
    return stats;
}

void NullRenderer::render(const CommandList& list, const Vec2&, const Size&, const Color4B&) {
    stats_ = countDrawCalls(list);
    ++frames_;
}

}  // namespace render
}  // namespace engine
