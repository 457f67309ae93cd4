// The root of a tree the Director runs: as large as the visible area, positioned by its origin.
#pragma once

#include "engine/scene/node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    const char* typeName() const override { return "Scene"; }

protected:
    Scene();
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
