// The three power-ups (dash, bubble, wall retraction) and the launcher pen's hand-over: what they do
// to the bird, the view and the walls, and for how long. Their timers are actions, so they run on
// while the layer's own schedules are stopped.
#include <cmath>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"

using namespace engine;

// Applies timed effects by setting flags and speeds that the frame steps read, then undoing them
// in delayed callbacks. setPropA and setPropB end through actions on the layer, setPropC through
// an action on a node of its own, for which retractionDelay computes the time. The launcher works
// as a pair: handlePush stops the schedules and hides the bird, and backPush must follow to
// restart them and throw the bird upwards. The flags live in ConfigureReader, so taps, the trail
// and handlePush see a dash as well.
double HelloWorld::retractionDelay(float visibleHeight, float sidewaysSpeed) {
    // After a dash or a launch the bird stands still sideways until the next tap or wall; the walls
    // then come back after the time the usual run would take.
    double speed = std::fabs(sidewaysSpeed) > 0 ? std::fabs(static_cast<double>(sidewaysSpeed)) : kUsualSideSpeed;
    // At a visible height of 1136 and a speed of 440 this is 1036 * 1.7 / 440, about 4 s.
    return (static_cast<double>(visibleHeight) - 100) * 1.7 / speed;
}

void HelloWorld::setPropA() {
    ConfigureReader* config = ConfigureReader::getInstance();
    // While this is set, sidewaysSpeed reports 0, taps have no effect, the trail pauses and
    // handlePush does nothing.
    config->propAOn = true;
    speedX = 0;
    // Gravity takes 2 * 2600 = 5200 off this in the 2 s of the dash, so about 400 is left at the
    // end and the bird is still rising when control returns.
    speedY = 5600;

    Sprite* trail = Sprite::create("speed1.png");
    trail->setAnchorPoint(Vec2(0.5f, 1));
    trail->setPosition(Vec2(bird->getContentSize().width / 2, bird->getContentSize().height / 2));
    // The name lets the delayed callback find the trail again, and the negative order draws it
    // behind the bird.
    bird->addChild(trail, -1, "speed");
    trail->runAction(RepeatForever::create(Animate::create(animationFromPattern("speed%d.png", 9, 0.05f, true))));
    playEffect("chongci.mp3");

    // The timer runs on the layer, not on the bird, because moveLogic stops all of the bird's
    // actions when it lands.
    runAction(Sequence::create(DelayTime::create(2.0f), CallFunc::create([this]() {
                                   bird->removeChildByName("speed", true);
                                   ConfigureReader::getInstance()->propAOn = false;
                               })));
}

void HelloWorld::setPropB() {
    ConfigureReader::getInstance()->propBOn = true;
    Animation* shimmer = animationFromPattern("bubble%d.png", 5, 0.1f, true);
    playEffect("wudi.mp3");

    Sprite* bubble = Sprite::create("bubble1.png");
    bubble->setPosition(Vec2(bird->getContentSize().width / 2, bird->getContentSize().height / 2) - Vec2(10, 0));
    bird->addChild(bubble, -1, "bubble");
    bubble->setScale(1.25f);
    bubble->runAction(RepeatForever::create(Animate::create(shimmer)));

    // The effect ends in two stages. After 2 s the burst starts, and propBOn stays set until it
    // has played, so the effect outlasts the delay. If the bubble is already gone, the flag is
    // cleared at once.
    runAction(Sequence::create(DelayTime::create(2.0f), CallFunc::create([this]() {
                                   Node* bubble = bird->getChildByName("bubble");
                                   if (!bubble) {
                                       ConfigureReader::getInstance()->propBOn = false;
                                       return;
                                   }
                                   Animation* burst = animationFromPattern("qiqiu%d.png", 11, 0.1f, false);
                                   bubble->runAction(
                                       Sequence::create(Animate::create(burst), CallFunc::create([this]() {
                                                            ConfigureReader::getInstance()->propBOn = false;
                                                            bird->removeChildByName("bubble", true);
                                                        })));
                               })));
}

void HelloWorld::setPropC() {
    ConfigureReader* config = ConfigureReader::getInstance();
    // A second pick-up during the effect is ignored and does not extend it. This also keeps a
    // single node named "action" on the layer.
    if (config->propCOn) return;
    Director* director = Director::getInstance();
    float originX = director->getVisibleOrigin().x;
    // The layers rest at +40 and -40 from the origin, so each one moves 160 outwards.
    leftWallLayer->runAction(MoveTo::create(0.3f, Vec2(originX - 120, 0)));
    rightWallLayer->runAction(MoveTo::create(0.3f, Vec2(originX + 120, 0)));
    playEffect("shouhuijianci.mp3");
    config->propCOn = true;

    // The timer has a node of its own, so removing the child named "action" also cancels the
    // walls' return.
    Node* timer = Node::create();
    addChild(timer, 0, "action");
    float delay = static_cast<float>(retractionDelay(director->getVisibleSize().height, speedX));
    timer->runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([this, originX]() {
                                          // These are the resting places set in init; the two must
                                          // be changed together.
                                          leftWallLayer->runAction(MoveTo::create(0.1f, Vec2(originX + 40, 0)));
                                          rightWallLayer->runAction(MoveTo::create(0.1f, Vec2(originX - 40, 0)));
                                          ConfigureReader::getInstance()->propCOn = false;
                                          playEffect("shenchujianci.mp3");
                                          // This comes last because it removes the very node whose
                                          // action is running the callback.
                                          removeChildByName("action", true);
                                      })));
}

void HelloWorld::handlePush(bool) {
    if (ConfigureReader::getInstance()->propAOn) return;
    isLaunched = true;
    // Movement, trail and spawner all stop here, so the bird hangs where it is until backPush
    // schedules them again.
    unscheduleAllCallbacks();
    bird->setVisible(false);
}

void HelloWorld::backPush(bool stopSideways, bool) {
    // If the round ended in the meantime, the schedules stay stopped.
    if (isOver) return;
    // sidewaysSpeed reports 0 for the climb in either case. Clearing speedX keeps the bird from
    // running on afterwards, until a tap or a wall gives it a speed again.
    if (stopSideways) speedX = 0;
    speedY = 2400;
    // The step must match the mode, as handlePush removed whichever one was running.
    if (ConfigureReader::getInstance()->gameMode == 1) {
        schedule([this](float dt) { moveLogic(dt); }, 0, "moveLogic");
    } else {
        schedule([this](float dt) { moveLogic1(dt); }, 0, "moveLogic1");
    }
    schedule([this](float dt) { motionLogic(dt); }, 0.13f, "motionLogic");
    schedule([this](float dt) { blockLogic(dt); }, 0, "blockLogic");
    bird->setVisible(true);
    playEffect("push.mp3");
}
