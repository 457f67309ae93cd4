// The batching rule every renderer reports its draw calls by.
#include "engine/render/renderer.h"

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

}  // namespace render
}  // namespace engine
