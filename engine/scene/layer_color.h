// A layer filled with one colour (an untextured quad over its content box).
#pragma once

#include "engine/base/color.h"
#include "engine/render/blend_func.h"
#include "engine/scene/layer.h"

namespace engine {

class LayerColor : public Layer {
public:
    static LayerColor* create();
    // Design size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void draw(DrawContext& context, const AffineTransform& nodeToWorld) override;
    const char* typeName() const override { return "LayerColor"; }

private:
    BlendFunc blend_;

protected:
    LayerColor() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
