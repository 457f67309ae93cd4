// The wall-retraction pickup and its burst.
#include "obstacles/PropC.h"

#include "engine/actions/actions.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/GameTags.h"
#include "game/HelloWorld.h"
#include "obstacles/ObstacleRules.h"
#include "store/ConfigureReader.h"

using namespace engine;

// A frame-by-frame check waits for the pickup to be reached, then either drops the node at once or
// grants the power-up and plays a burst before removal. The owner must assign scene after
// create().
PropC* PropC::create() { return createWithInit<PropC>(); }

bool PropC::mayBeTaken() {
    ConfigureReader* config = ConfigureReader::getInstance();
    return !config->propAOn && !config->propBOn && !config->propCOn;
}

bool PropC::init() {
    if (!Node::init()) return false;
    obstacles::dressPickup(this, "remove.png", tags::kPickupHalo);
    scheduleUpdate();
    return true;
}

void PropC::update(float) {
    if (!obstacles::pickupReached(this, scene)) return;
    if (!mayBeTaken()) {
        removeFromParentAndCleanup(true);
        return;
    }
    scene->setPropC();
    // The node outlives the touch while the burst plays; without this the next update could grant
    // the power-up again.
    unscheduleAllCallbacks();
    Sprite* burst = Sprite::create("absopt1.png");
    addChild(burst, 0, "absopt");
    getChildByName("block")->setVisible(false);
    getChildByTag(tags::kPickupHalo)->setVisible(false);
    // Six frames at 0.1 s give 0.6 s, and only then does the callback remove the node with its
    // burst.
    burst->runAction(Sequence::create(Animate::create(animationFromPattern("absopt%d.png", 6, 0.1f, true)),
                                      CallFunc::create([this]() { removeFromParentAndCleanup(true); })));
}
