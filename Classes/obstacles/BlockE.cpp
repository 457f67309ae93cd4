// The pen's catch-and-throw.
#include "obstacles/BlockE.h"

#include "engine/actions/actions.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/HelloWorld.h"
#include "obstacles/ObstacleRules.h"
#include "store/ConfigureReader.h"

using namespace engine;

// A catch runs on two timers started together. The carrier's sequence plays the animation, then
// puts the bird at the mouth and calls backPush after 0.35 s; the pen's own sequence schedules
// update again after 1 s. Between catches, update only compares the bird's box with the pen's
// fixed one.
BlockE* BlockE::create() { return createWithInit<BlockE>(); }

BlockE::~BlockE() {
    // Null when init failed before the animation was made.
    if (penAction) penAction->release();
}

bool BlockE::init() {
    if (!Node::init()) return false;
    Sprite* pen = Sprite::create("pen1.png");
    // With the anchor at the bottom centre, the node's position is the pen's foot, which the throw
    // offset is measured from.
    pen->setAnchorPoint(Vec2(0.5f, 0));
    addChild(pen, 0, "block");
    penAction = Animate::create(animationFromPattern("pen%d.png", 7, 0.1f, true));
    // Keeps the action alive between catches, when no node is running it.
    penAction->retain();
    scheduleUpdate();
    blockRect = Rect();
    return true;
}

void BlockE::update(float) {
    if (blockRect == Rect()) {
        startPos = getPosition();
        blockRect = getChildByName("block")->getBoundingBox();
        blockRect.origin += getPosition();
    }
    if (scene->isOver) {
        obstacles::leaveSoon(this);
        return;
    }
    if (!blockRect.intersectsRect(scene->bird->getBoundingBox())) return;
    if (ConfigureReader::getInstance()->propAOn) {
        removeFromParentAndCleanup(true);
        return;
    }

    // Stops the same overlap from catching the bird again on the next frame.
    unscheduleAllCallbacks();
    scene->handlePush(true);
    // The carrier only holds the timed hand-over, so it goes with the pen if the pen goes.
    Node* carrier = Node::create();
    carrier->setVisible(false);
    carrier->setPosition(scene->getBirdPos() - startPos);
    addChild(carrier, 0, "copy");
    carrier->runAction(Sequence::create(CallFunc::create([this, carrier]() {
                                            Node* pen = getChildByName("block");
                                            // One action object serves every catch, so an earlier
                                            // run must be ended before it starts again.
                                            pen->stopAction(penAction);
                                            pen->runAction(penAction);
                                            carrier->setLocalZOrder(-1);
                                        }),
                                        DelayTime::create(kHoldTime), CallFunc::create([this]() {
                                            removeChildByName("copy", true);
                                            scene->bird->setPosition(startPos + Vec2(4, 80));
                                            scene->backPush(true, false);
                                        })));
    // Run on the pen, not the carrier: the carrier is removed at 0.35 s and would take this wait
    // with it, leaving the pen deaf.
    runAction(Sequence::create(DelayTime::create(kDeafTime), CallFunc::create([this]() { scheduleUpdate(); })));
}
