// The game scene: building it, the opening delay, taps, the trail and skin changes.
#include <cstdio>

#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_keyboard.h"
#include "engine/input/event_listener_touch.h"
#include "engine/input/touch.h"
#include "engine/notify/notification_center.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "game/GameTags.h"

using namespace engine;

namespace {

Vec2 visibleOrigin() { return Director::getInstance()->getVisibleOrigin(); }
Size visibleSize() { return Director::getInstance()->getVisibleSize(); }

}  // namespace

std::string HelloWorld::skinPicture(int set, int number) {
    char name[64];
    // Skin 0 with set 1 and number 9 gives "skinani0_1_9.png".
    std::snprintf(name, sizeof name, "skinani%d_%d_%d.png", ConfigureReader::getInstance()->getRealSkin(), set, number);
    return name;
}

void HelloWorld::playEffect(const char* file) const {
    // The setting is read at each call, so switching sound off silences the next effect without
    // any further step.
    if (ConfigureReader::getInstance()->soundOn) AudioEngine::getInstance()->playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// Assembles the scene around the layer. HelloWorld::create has already run init by the time the
// overlay, panels and score label are made, so init must not use them. The callbacks that do use
// them start 1.2 s later. The overlay and score label lie at order 1, above the game layer and
// panels at 0.
Scene* HelloWorld::createScene() {
    Scene* scene = Scene::create();
    HelloWorld* layer = HelloWorld::create();
    scene->addChild(layer, 0, "Hello");

    layer->overlay = Node::create();
    scene->addChild(layer->overlay, 1);
    layer->leftPanel = Node::create();
    scene->addChild(layer->leftPanel, 0);
    layer->rightPanel = Node::create();
    scene->addChild(layer->rightPanel, 0);

    layer->showStart();
    layer->showMenu();

    Vec2 origin = visibleOrigin();
    Size size = visibleSize();
    layer->scoreLabel = Label::createWithBMFont("font_1_1.fnt", "");
    layer->scoreLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    layer->scoreLabel->setPosition(Vec2(origin.x + size.width / 2, origin.y + size.height - 120));
    scene->addChild(layer->scoreLabel, 1, "coinl");
    layer->scoreLabel->setScale(1.2f);
    return scene;
}

HelloWorld* HelloWorld::create() { return createWithInit<HelloWorld>(); }

HelloWorld::HelloWorld() {
    // The music starts in the constructor, so it plays before the scene is shown, provided that
    // sound is on at that moment.
    if (ConfigureReader::getInstance()->soundOn) AudioEngine::getInstance()->playBackgroundMusic("bj.mp3", true);
    skinObserver =
        NotificationCenter::getInstance()->connect("SkinChange", [this](Ref* object) { skinChanged(object); });
}

HelloWorld::~HelloWorld() {}

void HelloWorld::skinChanged(Ref*) {
    // The observer is connected in the constructor, before init creates the bird, so a
    // notification can arrive while there is none.
    if (!bird) return;
    // Uses set 1 whatever the mode, with picture 9 for running right and 10 for left.
    bird->setTexture(skinPicture(1, speedX > 0 ? 9 : 10));
}

bool HelloWorld::init() {
    if (!Layer::init()) return false;

    Vec2 origin = visibleOrigin();
    Size size = visibleSize();
    // The field table's starting values.
    isOver = isStarted = isReady = waitFirstTap = isLaunched = false;
    deathCause = DeathCause::None;
    climbHeight = score = roundCoins = 0;
    flapAction = nullptr;
    collisionAnimation = nullptr;
    deathAnimation = nullptr;
    shadeClip = nullptr;
    cameraLimit = 0;

    background = Sprite::create("background.png");
    background->setPosition(Vec2(320, 568));
    addChild(background, -1);

    bird = Sprite::create(skinPicture(1, 9));
    // The low anchor makes the bird's position a point near its lower edge. The ceiling test in
    // moveLogic1 relies on this 0.12, and floorHeight on the 195 below.
    bird->setAnchorPoint(Vec2(0.5f, 0.12f));
    bird->setPosition(Vec2(origin.x + size.width / 2, origin.y + 195));
    addChild(bird, 1);
    bird->setScale(0.8f);
    bird->setVisible(false);

    cameraLine = origin.y + size.height / 2;

    Sprite* startLine = Sprite::create("line.png");
    startLine->setPosition(Vec2(320, origin.y + 200));
    addChild(startLine);

    speedX = 440.0f;
    speedY = 0;
    gravity = 2600.0f;
    sideSpeed = 440;
    jumpSpeed = 850;

    touchListener = EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts by returning true goes no further to listeners behind this
    // layer.
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    touchListener->onTouchMoved = [](Touch*, Event*) {};
    touchListener->onTouchEnded = [](Touch*, Event*) {};
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
    // The back key: nothing from a round's start to its game-over screen (which takes it itself);
    // on the title it is left to the platform, which leaves the game.
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode key) { return key == KeyCode::ESCAPE && (isStarted || waitFirstTap); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    // The helper returns an autoreleased animation, so the member has to hold on to it; spawnPuff
    // clones it for each puff.
    collisionAnimation.reset(animationFromPattern("collision%d.png", 3, 0.1f, false));

    Animation* death = animationFromPattern("death%d.png", 10, 0.08f, false);
    // The last step removes whichever node runs the sequence. onFail therefore runs a clone on a
    // throwaway sprite.
    deathAnimation.reset(Sequence::create(
        Animate::create(death), CallFuncN::create([](Node* node) { node->removeFromParentAndCleanup(true); })));

    // The order of the draws is part of what a seed means. Adding or moving one changes the whole
    // round that a fixed seed replays.
    random.seedFromClock();
    // An even chance decides which wall gets its first block at 1000 and which at 1200.
    if (random.next() % 100 < 50) {
        rightNextY = 1200;
        leftNextY = 1000;
    } else {
        rightNextY = 1000;
        leftNextY = 1200;
    }
    // Both ends of the range are included: the first middle object comes at 1000 to 1199, and the
    // coin count starts at 3 to 5.
    middleNextY = 1000 + random.range(0, 199);
    coinsBeforeItem = 3 + random.range(0, 2);

    leftWallLayer = Node::create();
    leftWallLayer->setPositionX(origin.x + 40);
    leftWallLayer->setVisible(false);
    addChild(leftWallLayer);
    rightWallLayer = Node::create();
    rightWallLayer->setPositionX(origin.x - 40);
    rightWallLayer->setVisible(false);
    addChild(rightWallLayer);
    middleLayer = Node::create();
    middleLayer->setVisible(false);
    addChild(middleLayer);

    leftGroupIndex = rightGroupIndex = 0;
    leftGroupSize = 2;
    rightGroupSize = 1;

    struct Wall {
        const char* name;
        Vec2 position;
        bool mirrored;
    };
    // Each side has two tiles of one picture stacked 1136 apart. The anchor is the lower right
    // corner, so the right tiles reach inwards as they are, and the left ones are mirrored about
    // that corner to do the same.
    const Wall walls[] = {{"edge1", origin, true},
                          {"edge11", origin + Vec2(0, 1136), true},
                          {"edge2", origin + Vec2(size.width, 0), false},
                          {"edge21", origin + Vec2(size.width, 1136), false}};
    for (const Wall& wall : walls) {
        Sprite* tile = Sprite::create("edge1.png");
        tile->setAnchorPoint(Vec2(1, 0));
        if (wall.mirrored) tile->setScaleX(-1);
        tile->setPosition(wall.position);
        addChild(tile, 0, wall.name);
    }

    // Until this fires, isReady is false and onTouchBegan refuses touches, so no round can start
    // before the movement runs.
    runAction(Sequence::create(DelayTime::create(1.2f), CallFunc::create([this]() {
                                   bird->setVisible(true);
                                   isReady = true;
                                   // The name is the handle by which moveLogic1 later stops this
                                   // callback.
                                   schedule([this](float dt) { moveLogic(dt); }, 0, "moveLogic");
                                   // The trail is shed every 0.13 s rather than every frame.
                                   schedule([this](float dt) { motionLogic(dt); }, 0.13f, "motionLogic");
                               })));
    return true;
}

// Before the round a tap can start it; during the round it makes the bird jump. Apart from the
// opening delay the touch is always claimed, even when it has no effect.
bool HelloWorld::onTouchBegan(Touch* touch, Event*) {
    if (!isReady) return false;
    ConfigureReader* config = ConfigureReader::getInstance();
    if (!isStarted) {
        // A button still sliding in does not claim the touch; it must not start a round either.
        if (touch && isOnSlidingMenuButton(touch->getLocation())) return true;
        if (config->gameMode == 1) onClick(leftPanel->getChildByTag(tags::kTapToPlay));
        // Tested after the click above, so if onClick sets the flag, the same tap also gives the
        // first jump.
        if (waitFirstTap) {
            waitFirstTap = false;
            speedY = static_cast<float>(jumpSpeed);
            isStarted = true;
        }
        return true;
    }
    // In mode 2 a launch has to run out before taps count again; in the other modes a tap cuts it
    // short on the next line.
    if (isOver || config->propAOn || (config->gameMode == 2 && isLaunched)) return true;
    isLaunched = false;
    // A bird standing still sideways sets off in the direction it faces, as the sign of its scale
    // tells.
    if (speedX == 0) speedX = bird->getScaleX() >= 0 ? static_cast<float>(sideSpeed) : -static_cast<float>(sideSpeed);
    speedY = static_cast<float>(jumpSpeed);
    playEffect("jump.mp3");
    // moveLogic stops the flapping when the bird touches the floor, so the jump starts it again.
    // If it is still running, it is not added twice.
    if (bird->getNumberOfRunningActions() == 0 && flapAction) bird->runAction(flapAction.get());
    return true;
}

Vec2 HelloWorld::getBirdPos() const { return bird ? bird->getPosition() : Vec2(); }

// The offset points behind the bird: 30 points left when it faces right, and right when it faces
// left. Without a bird the result is 30 to the right.
Vec2 HelloWorld::getBirdOffset() const { return bird && bird->getScaleX() > 0 ? Vec2(-30, 0) : Vec2(30, 0); }

void HelloWorld::motionLogic(float) {
    ConfigureReader* config = ConfigureReader::getInstance();
    if (config->propAOn) return;
    // In modes 2 and 3 readyShow draws the bird at the overlay's order plus 2, so plus 1 keeps the
    // trail above the overlay but behind the bird.
    float globalZ = config->gameMode != 1 ? overlay->getGlobalZOrder() + 1 : 0;
    trail.shed(bird->getPosition(), getBirdOffset(), bird->isVisible(), globalZ);
}
