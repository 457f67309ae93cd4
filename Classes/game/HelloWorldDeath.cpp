// The one place a round ends: protection by the dash or the bubble, else the death sequence and,
// two seconds later, the game-over screen.
#include "engine/actions/actions.h"
#include "engine/res/texture_cache.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"
#include "obstacles/Shake.h"
#include "platform/Analytics.h"
#include "store/ConfigureReader.h"
#include "game/GameTags.h"

using namespace engine;

// Ends the round, unless it is already over or the dash or bubble is on; then the call just
// removes the obstacle, if there is one. Callers without an obstacle, such as the chaser and fall
// checks, pass null. Since isOver is set below, later hits cannot count a second death.
void HelloWorld::onFail(Node* obstacle, DeathCause cause) {
    ConfigureReader* config = ConfigureReader::getInstance();
    if (isOver || config->propAOn || config->propBOn) {
        if (obstacle) {
            if (config->propBOn) playEffect("wudizhuangbi.mp3");
            obstacle->removeFromParentAndCleanup(true);
        }
        return;
    }

    config->failNum += 1;
    removeChildByTag(tags::kBottomBlock, true);
    if (Scene* running = Director::getInstance()->getRunningScene()) running->runAction(Shake::create(0.5f, 5));
    playEffect("fail.mp3");
    if (shadeClip) {
        overlay->removeChild(shadeClip, true);
        // moveLogic1 goes on after calling this and tests the pointer in the same frame, so it
        // must not outlive the removed node.
        shadeClip = nullptr;
    }
    config->propAOn = config->propBOn = config->propCOn = false;
    bird->setVisible(false);

    // A separate sprite plays the death because the shared sequence ends by removing the node it
    // runs on, and the bird has to stay.
    Sprite* remains = Sprite::create("death1.png");
    remains->setPosition(bird->getPosition());
    addChild(remains);
    remains->runAction(deathAnimation->clone());

    removeChildByName("birdcopy", true);
    overlay->removeChildByName("clipShadow", true);

    if (config->gameMode == 3) {
        scoreLabel->setColor(Color3B(72, 38, 26));
        AnalyticsSdk::getInstance()->failLevel("exploration");
    } else {
        AnalyticsSdk::getInstance()->failLevel(config->gameMode == 1 ? "common" : "advance");
    }

    isOver = true;
    deathCause = cause;
    gravity = 0;
    sideSpeed = 0;
    speedX = 0;
    speedY = 0;
    // Stops moveLogic, moveLogic1 and motionLogic. The wait below is therefore an action, started
    // after this call.
    unscheduleAllCallbacks();
    bird->stopAllActions();
    config->setDeadPos(bird->getPosition());

    // The death animation lasts 10 x 0.08 = 0.8 s, so its sprite is gone before the textures are
    // purged at 2 s.
    runAction(Sequence::create(DelayTime::create(2.0f), CallFunc::create([this]() {
                                   TextureCache::getInstance()->removeUnusedTextures();
                                   scoreLabel->setVisible(false);
                                   showEnd();
                               })));
    bird->stopAllActions();
}
