// A full-design-size container; positioned by its origin like a scene.
#pragma once

#include "engine/scene/node.h"

namespace engine {

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    const char* typeName() const override { return "Layer"; }

protected:
    Layer();
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
