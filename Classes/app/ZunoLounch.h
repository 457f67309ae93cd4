// The splash scene: the maker's logo for 2 s, then a fade through white to the loading scene.
#pragma once

#include "engine/scene/layer.h"

class ZunoLounch : public engine::Layer {
public:
    static engine::Scene* createScene();
    static ZunoLounch* create();
    bool init() override;
};
