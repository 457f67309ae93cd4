// LayerColor: one untextured quad over the content box, in the layer's colour and opacity.
#include "engine/scene/layer_color.h"

#include "engine/scene/director.h"

namespace engine {

// Fills the content box with one flat colour. Both init and the sized create end in initWithColor,
// which splits the colour into the node's own colour and opacity. During a visit, draw reads the
// look already combined with what the parents hand down, and writes a single quad without a
// texture.
LayerColor* LayerColor::create() { return createWithInit<LayerColor>(); }

LayerColor* LayerColor::create(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerColor::init() {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Named as Layer's own, since a virtual init() would come back here without end. It sets the
    // design size, so the given size must be set after it.
    if (!Layer::init()) return false;
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(DrawContext& context, const AffineTransform& nodeToWorld) {
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    render::QuadSlot quad = context.addQuad(nullptr, blend_, getGlobalZOrder());
    if (!quad.v) return;
    const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}};
    const Color3B& color = drawColor();
    const Vec2 uv[4] = {};
    render::writeQuad(quad, nodeToWorld, corners, uv, color, drawOpacity());
}

}  // namespace engine
