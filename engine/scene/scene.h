// The root of a tree the Director runs: as large as the visible area, positioned by its origin.
#pragma once

#include "engine/scene/node.h"

namespace engine {

class Scene : public Node {
public:
    Scene();
    static Scene* create();
    bool init() override;
    const char* typeName() const override { return "Scene"; }
};

}  // namespace engine
