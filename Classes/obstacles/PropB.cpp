// The bubble pickup.
#include "obstacles/PropB.h"

#include "game/HelloWorld.h"
#include "obstacles/ObstacleRules.h"
#include "store/ConfigureReader.h"

// Each frame asks whether the pickup has been reached and, once it has, grants the power-up only
// if none is active, then removes the node either way. create() leaves scene null, so the owner
// must assign it.
PropB* PropB::create() { return engine::createWithInit<PropB>(); }

bool PropB::mayBeTaken() {
    ConfigureReader* config = ConfigureReader::getInstance();
    return !config->propAOn && !config->propBOn && !config->propCOn;
}

bool PropB::init() {
    if (!Node::init()) return false;
    obstacles::dressPickup(this, "avoid.png", INVALID_TAG);
    scheduleUpdate();
    return true;
}

void PropB::update(float) {
    if (!obstacles::pickupReached(this, scene)) return;
    if (mayBeTaken()) {
        scene->setPropB();
        unscheduleAllCallbacks();
    }
    removeFromParentAndCleanup(true);
}
