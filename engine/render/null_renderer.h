// A renderer that draws nothing and only counts: quads, the draw calls batching would need, and
// clipping groups. The headless default for draw-pass tests and benchmarks.
#pragma once

#include "engine/render/renderer.h"

namespace engine {
namespace render {

class NullRenderer : public Renderer {
public:
    void render(const CommandList& list, const Vec2& visibleOrigin, const Size& visibleSize,
                const Color4B& clear) override;
    unsigned framesRendered() const { return frames_; }

private:
    unsigned frames_ = 0;
};

}  // namespace render
}  // namespace engine
