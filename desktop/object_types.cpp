// The shaft's eight classes by name; every other node keeps the engine's type name.
#include "desktop/object_types.h"

#include "obstacles/BlockA.h"
#include "obstacles/BlockB.h"
#include "obstacles/BlockE.h"
#include "obstacles/BlockF.h"
#include "obstacles/BlockGold.h"
#include "obstacles/PropA.h"
#include "obstacles/PropB.h"
#include "obstacles/PropC.h"

namespace runner {

// Tries each class in turn with dynamic_cast, so an object of a derived class gets its listed
// base's name and the first match wins. A null node fails every cast and would then be
// dereferenced in the last line, so callers must pass a real node.
const char* objectTypeName(const engine::Node* node) {
    if (dynamic_cast<const BlockA*>(node)) return "BlockA";
    if (dynamic_cast<const BlockB*>(node)) return "BlockB";
    if (dynamic_cast<const BlockE*>(node)) return "BlockE";
    if (dynamic_cast<const BlockF*>(node)) return "BlockF";
    if (dynamic_cast<const BlockGold*>(node)) return "BlockGold";
    if (dynamic_cast<const PropA*>(node)) return "PropA";
    if (dynamic_cast<const PropB*>(node)) return "PropB";
    if (dynamic_cast<const PropC*>(node)) return "PropC";
    return node->typeName();
}

}  // namespace runner
