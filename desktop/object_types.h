// The class names of the objects in the shaft, for scene dumps read from outside.
#pragma once

namespace engine {
class Node;
}

namespace runner {

// "BlockA" ... "PropC" for the shaft's objects, else the engine's own type name of the node.
const char* objectTypeName(const engine::Node* node);

}  // namespace runner
