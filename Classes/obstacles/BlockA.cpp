// The bee's picture, its flap-and-bob loop and its deadly disc.
#include "obstacles/BlockA.h"

#include "engine/actions/actions.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/HelloWorld.h"
#include "obstacles/ObstacleRules.h"

using namespace engine;

// Builds an animated bee and, each frame, ends the round through the scene when the bird's deadly
// point comes within reach of the node's fixed position.
BlockA* BlockA::create() { return createWithInit<BlockA>(); }

bool BlockA::init() {
    if (!Node::init()) return false;
    Sprite* bee = Sprite::create("bee_1.png");
    bee->setScale(0.8f);
    addChild(bee, 0, "block");
    Animation* flap = animationFromPattern("bee_%d.png", 6, 0.1f, false);
    // The moves cancel out, +20 then -20, so endless repeats do not drift.
    bee->runAction(RepeatForever::create(
        Spawn::create(Animate::create(flap),
                      Sequence::create(MoveBy::create(0.3f, Vec2(0, 20)), MoveBy::create(0.3f, Vec2(0, -20))))));
    scheduleUpdate();
    blockRect = Rect();
    return true;
}

void BlockA::update(float) {
    // An empty box means not yet measured; init() cannot do it, as the bee is placed only after
    // create().
    if (blockRect == Rect()) {
        blockRect = getChildByName("block")->getBoundingBox();
        blockRect.origin += getPosition();
    }
    if (scene->isOver) {
        obstacles::leaveSoon(this);
        return;
    }
    Vec2 p = obstacles::deadlyPoint(scene);
    if (obstacles::removeIfLeftBehind(this, scene)) return;
    float d = p.distance(getPosition());
    // Skips no hit: the cutoff is at least 96, beyond the reach of 80.
    if (d > 96 + blockRect.size.height) return;  // too far for the precise test
    if (d < kDeadlyReach) scene->onFail(this, DeathCause::Bee);
}
