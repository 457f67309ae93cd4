// A full-screen layer that claims every touch while it is visible, so nothing below a modal screen
// sees it. Every modal screen is one.
#pragma once

#include "engine/scene/layer.h"

namespace engine {
class Touch;
class Event;
}  // namespace engine

class CSwallowTouchLayer : public engine::Layer {
public:
    // The argument has no effect.
    static CSwallowTouchLayer* create(int unused = 0);
    ~CSwallowTouchLayer() override;
    bool init() override;
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
};
