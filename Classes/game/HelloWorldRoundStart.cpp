// Starting a round inside the scene that shows the title: the layer changes state, the title and the
// menu leave, the bird is dressed for the mode, and the spawner starts.
#include "engine/actions/actions.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/HelloWorld.h"
#include "platform/Analytics.h"
#include "store/ConfigureReader.h"
#include "game/GameTags.h"

using namespace engine;

// Takes the layer from the title or a ready page into play. Each start method clears the last
// result through hideTitle, builds the flap loop, places the ghost and ends with startSpawning.
// The common round keeps the moveLogic schedule from init and is started at once. The advance and
// exploration rounds change to moveLogic1 and only set waitFirstTap, so isStarted stays false
// until onTouchBegan gets the next tap.
void HelloWorld::setFlapAction(int set) {
    Animation* animation = Animation::create();
    for (int i = 1; i <= 4; ++i) animation->addSpriteFrameWithFile(skinPicture(set, i));
    animation->setDelayPerUnit(0.1f);
    animation->setRestoreOriginalFrame(true);
    // The loop is kept in a member because onTouchBegan runs the same object again after each
    // landing. It must not be running already at that moment, which is why that method checks for
    // running actions.
    flapAction.reset(RepeatForever::create(Animate::create(animation)));
}

void HelloWorld::hideTitle() {
    isOver = false;
    // moveLogic and moveLogic1 only ever raise climbHeight, so it has to be cleared here for the
    // score to start from 0.
    climbHeight = 0;
    if (Node* label = leftPanel->getChildByTag(tags::kTapToPlay)) label->setVisible(false);
    if (Node* logo = leftPanel->getChildByName("title")) logo->setVisible(false);
}

void HelloWorld::addGhost() {
    Vec2 dead = ConfigureReader::getInstance()->getDeadPos();
    // A stored position of (0, 0) counts as no death, and no ghost is shown.
    if (dead == Vec2(0, 0)) return;
    Sprite* ghost = Sprite::create("ghost1.png");
    ghost->setOpacity(128);
    // The ghost is a child of the layer, so it stays at the place of death while the view moves.
    ghost->setPosition(dead);
    addChild(ghost, 0, "birdcopy");
    ghost->runAction(RepeatForever::create(Animate::create(animationFromPattern("ghost%d.png", 4, 0.1f, true))));
}

void HelloWorld::startSpawning() {
    // init creates these layers hidden, so nothing in them shows before a round.
    leftWallLayer->setVisible(true);
    rightWallLayer->setVisible(true);
    middleLayer->setVisible(true);
    schedule([this](float dt) { blockLogic(dt); }, 0, "blockLogic");
}

void HelloWorld::switchToScrolling() {
    // Both steps are removed first, so exactly one is scheduled afterwards, whichever was running
    // before.
    unschedule("moveLogic");
    unschedule("moveLogic1");
    schedule([this](float dt) { moveLogic1(dt); }, 0, "moveLogic1");
}

void HelloWorld::startCommonRound() {
    AnalyticsSdk::getInstance()->startLevel("common");
    hideTitle();
    setFlapAction(1);

    Director* director = Director::getInstance();
    float centreX = director->getVisibleOrigin().x + director->getVisibleSize().width / 2;
    Sprite* chaser = Sprite::create("bottomBlock1.png");
    chaser->setAnchorPoint(Vec2(0.5f, 0));
    // A starting place far below the view. moveLogic moves the chaser on each frame once isStarted
    // is set, and finds it by its tag.
    chaser->setPosition(Vec2(centreX, -2000));
    addChild(chaser, 0, tags::kBottomBlock);
    chaser->setGlobalZOrder(overlay->getGlobalZOrder() + 1);
    chaser->runAction(
        RepeatForever::create(Animate::create(animationFromPattern("bottomBlock%d.png", 6, 0.1f, false))));

    // Set directly, because the tap that chose this mode already starts the round.
    isStarted = true;
    addGhost();
    rightPanel->runAction(MoveTo::create(0.2f, Vec2(400, 0)));
    leftPanel->runAction(MoveTo::create(0.2f, Vec2(-400, 0)));
    startSpawning();
}

void HelloWorld::startAdvanceRound() {
    AnalyticsSdk::getInstance()->startLevel("advance");
    switchToScrolling();
    overlay->removeChildByName("mode4", true);
    hideTitle();
    setFlapAction(1);
    addGhost();
    // The bird runs level and the view stands still until the tap that clears this flag.
    waitFirstTap = true;
    // The panels jump to the places that the common round slides them to over 0.2 s.
    rightPanel->setPositionX(400);
    leftPanel->setPositionX(-400);
    startSpawning();
}

void HelloWorld::startExplorationRound() {
    AnalyticsSdk::getInstance()->startLevel("exploration");
    switchToScrolling();
    overlay->removeChildByName("mode4", true);
    bird->setVisible(true);
    setFlapAction(3);
    bird->setTexture(skinPicture(3, speedX > 0 ? 9 : 10));
    addGhost();
    hideTitle();
    // The darkness of an earlier round has to go before a new one is added under the same name.
    overlay->removeChildByName("shade", true);

    bool facingRight = speedX > 0;
    Vec2 inFront = bird->getPosition() + Vec2(facingRight ? 40.0f : -40.0f, 60.0f);
    shadeClip = ClippingNode::create();
    // Inverted, so the darkness is drawn everywhere except inside the stencil. Stencil pixels with
    // an alpha up to 0.05 do not count as part of it.
    shadeClip->setInverted(true);
    shadeClip->setAlphaThreshold(0.05f);

    Sprite* stencil = Sprite::create("triangle1.png");
    // The anchor on the right edge keeps that edge at the bird. The shape reaches left from there,
    // and a scale of -1 turns it to the right.
    stencil->setAnchorPoint(Vec2(1, 0.5f));
    stencil->setPosition(inFront);
    if (facingRight) stencil->setScaleX(-1);
    shadeClip->setStencil(stencil);

    Sprite* darkness = Sprite::create("back1.png");
    darkness->setAnchorPoint(Vec2(0, 0));
    shadeClip->addChild(darkness, 1, "layerColor");

    Sprite* cone = Sprite::create("triangle.png");
    cone->setAnchorPoint(Vec2(1, 0.5f));
    cone->setPosition(bird->getPosition() + Vec2(40, 60));
    if (facingRight) cone->setScaleX(-1);
    // moveLogic1 finds the cone by this name and copies the stencil's place and scale to it on
    // each frame. Order 0 draws it above the darkness at -1.
    overlay->addChild(cone, 0, "clipShadow");
    overlay->addChild(shadeClip, -1, "shade");

    waitFirstTap = true;
    bird->setGlobalZOrder(overlay->getGlobalZOrder() + 2);
    rightPanel->setPositionX(400);
    leftPanel->setPositionX(-400);
    startSpawning();
}
