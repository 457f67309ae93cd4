// The dash pickup.
#include "obstacles/PropA.h"

#include "game/HelloWorld.h"
#include "obstacles/ObstacleRules.h"
#include "store/ConfigureReader.h"

// Each frame update returns at once when pickupReached says false, since the node may be gone by
// then.
PropA* PropA::create() { return engine::createWithInit<PropA>(); }

bool PropA::mayBeTaken() { return !ConfigureReader::getInstance()->propAOn; }

bool PropA::init() {
    if (!Node::init()) return false;
    obstacles::dressPickup(this, "push.png", INVALID_TAG);
    scheduleUpdate();
    return true;
}

void PropA::update(float) {
    if (!obstacles::pickupReached(this, scene)) return;
    if (mayBeTaken()) {
        // Called before the removal below, while this node and its scene pointer are still valid.
        scene->setPropA();
        unscheduleAllCallbacks();
    }
    removeFromParentAndCleanup(true);
}
