// The scene graph as one JSON object per node, children in drawing order, for --dump-scene and tests.
#pragma once

#include <string>

namespace engine {
class Node;
}

namespace runner {

std::string dumpNode(const engine::Node* node);

}  // namespace runner
