// The loading scene: the backdrop, skin 0 flapping, "Loading" dots every 0.3 s; it preloads every
// sound once its entrance fade is over and moves on to the game scene after 2 s.
#pragma once

#include "engine/scene/layer.h"

class LoadLayer : public engine::Layer {
public:
    static engine::Scene* createScene();
    static LoadLayer* create();
    bool init() override;
    void onEnterTransitionDidFinish() override;

    void loadUpdate(float dt);
    void loading();
    int dots() const { return dots_; }

private:
    int dots_ = 0;
};
