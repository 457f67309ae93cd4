// The counting renderer.
#include "engine/render/null_renderer.h"

namespace engine {
namespace render {

void NullRenderer::render(const CommandList& list, const Vec2&, const Size&, const Color4B&) {
    stats_ = countDrawCalls(list);
    ++frames_;
}

}  // namespace render
}  // namespace engine
