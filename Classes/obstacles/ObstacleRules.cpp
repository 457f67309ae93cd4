// The shared rules of the shaft's objects.
#include "obstacles/ObstacleRules.h"

#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/GameTags.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"

namespace obstacles {
// Objects in the shaft call these from their own update, passing themselves and the scene. The
// removal helpers may take the node out of its layer, so their result tells the caller whether to
// go on. Pickups chain the same steps through pickupReached, which checks the end of the round,
// then the removal limit, then the distance.
engine::Vec2 deadlyPoint(const HelloWorld* scene) { return scene->getBirdPos() + engine::Vec2(0, 48); }

engine::Vec2 pickupPoint(const HelloWorld* scene) {
    return scene->getBirdPos() + engine::Vec2(0, scene->bird->getContentSize().height / 2);
}

float removalLimit(const HelloWorld* scene) {
    // With climbHeight 5000 and a visible height of 1000 the limit is 3000: an object at 2999
    // goes, one at exactly 3000 stays.
    return static_cast<float>(scene->climbHeight) - 2 * engine::Director::getInstance()->getVisibleSize().height;
}

bool removeIfLeftBehind(engine::Node* node, const HelloWorld* scene) {
    if (!(node->getPositionY() < removalLimit(scene))) return false;
    // Removal may free the node, so a caller that gets true must return without touching it.
    node->unscheduleAllCallbacks();
    node->removeFromParentAndCleanup(true);
    return true;
}

void leaveSoon(engine::Node* node) {
    // Bees and pens ask again on each frame after the round ends; without the tag check each call
    // would start another sequence.
    if (node->getActionByTag(tags::kLeaveAction)) return;
    engine::Action* leave = engine::Sequence::create(engine::DelayTime::create(0.5f), engine::RemoveSelf::create());
    leave->setTag(tags::kLeaveAction);
    node->runAction(leave);
}

void playEffect(const char* file) {
    if (ConfigureReader::getInstance()->soundOn) {
        engine::AudioEngine::getInstance()->playEffect(file, false, 1.0f, 0.0f, 1.0f);
    }
}

}  // namespace obstacles

namespace obstacles {

void dressPickup(engine::Node* pickup, const char* item, int haloTag) {
    engine::Sprite* halo = engine::Sprite::create("1.png");
    halo->setScale(2.1f);
    if (haloTag != engine::Node::INVALID_TAG) {
        pickup->addChild(halo, 0, haloTag);
    } else {
        pickup->addChild(halo, 0);
    }
    halo->runAction(
        engine::RepeatForever::create(engine::Animate::create(animationFromPattern("%d.png", 4, 0.1f, false))));
    // Shares the halo's z-order, so it must be added after the halo to be drawn above it.
    pickup->addChild(engine::Sprite::create(item), 0, "block");
}

bool pickupInReach(const engine::Node* pickup, const HelloWorld* scene) {
    return !(pickupPoint(scene).distance(pickup->getPosition()) > kPickupReach);
}

bool pickupReached(engine::Node* pickup, HelloWorld* scene) {
    // False can mean out of reach or already removed, so callers must leave the pickup alone on
    // false.
    if (scene->isOver) {
        pickup->removeFromParentAndCleanup(true);
        return false;
    }
    if (removeIfLeftBehind(pickup, scene)) return false;
    return pickupInReach(pickup, scene);
}

}  // namespace obstacles
