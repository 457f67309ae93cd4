// Reading the running round.
#include "desktop/round_outcome.h"

#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "game/HelloWorld.h"

namespace runner {

const char* modeName(int mode) {
    switch (mode) {
        case 1:
            return "classic";
        case 2:
            return "advance";
        case 3:
            return "exploration";
        default:
            return "unknown";
    }
}

HelloWorld* runningGame(engine::Director* director) {
    engine::Scene* scene = director ? director->getRunningScene() : nullptr;
    // The cast gives null for a child of another type and passes a null child through as null.
    // Callers such as reportStateHash test the result before they read the round's fields.
    return scene ? dynamic_cast<HelloWorld*>(scene->getChildByName("Hello")) : nullptr;
}

}  // namespace runner
