// Loading scene.
#include "app/LoadLayer.h"

#include <cstdio>

#include "app/PreloadRes.h"
#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/scene/transition.h"
#include "game/HelloWorld.h"
#include "game/GameTags.h"

using namespace engine;

// Shows an animated waiting screen, then hands over to the game scene. init builds the picture and
// starts two independent timers: a repeating callback that rewrites the label and a single
// two-second action that replaces the scene. Sound loading belongs to neither; it waits for the
// entrance transition to finish. The label is found again by its tag, so the layer keeps only the
// dot counter.
Scene* LoadLayer::createScene() {
    Scene* scene = Scene::create();
    scene->addChild(LoadLayer::create());
    return scene;
}

LoadLayer* LoadLayer::create() { return createWithInit<LoadLayer>(); }

bool LoadLayer::init() {
    if (!Layer::init()) return false;
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    Vec2 centre = origin + Vec2(size.width / 2, size.height / 2);

    Sprite* background = Sprite::create("background.png");
    background->setPosition(centre);
    addChild(background);

    Sprite* bird = Sprite::create("skinani0_1_1.png");
    bird->setPosition(centre + Vec2(0, 115));
    bird->setRotation(-10);
    addChild(bird);
    Animation* flap = Animation::create();
    char name[64];
    for (int i = 1; i <= 4; ++i) {
        // The skin number is fixed at 0, so the frames are skinani0_1_1.png to skinani0_1_4.png;
        // at 0.1 s each, a flap cycle takes 0.4 s.
        std::snprintf(name, sizeof name, "skinani%d_1_%d.png", 0, i);
        flap->addSpriteFrameWithFile(name);
    }
    flap->setDelayPerUnit(0.1f);
    flap->setRestoreOriginalFrame(true);
    bird->runAction(RepeatForever::create(Animate::create(flap)));

    Label* label = Label::createWithBMFont("font_1_1.fnt", "Loading...", TextHAlignment::LEFT, 0, Vec2(0, 0));
    label->setPosition(centre);
    addChild(label, 0, tags::kLoadingLabel);
    label->setColor(Color3B(72, 38, 26));

    dots_ = 0;
    schedule([this](float dt) { loadUpdate(dt); }, 0.3f, "loadUpdate");

    runAction(Sequence::create(DelayTime::create(2.0f), CallFunc::create([]() {
                                   // The game scene is built when this callback fires, not during
                                   // init, so its construction falls at the end of the two
                                   // seconds.
                                   Director::getInstance()->replaceScene(
                                       TransitionFade::create(0.3f, HelloWorld::createScene(), Color3B(255, 255, 255)));
                               })));
    return true;
}

void LoadLayer::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    PreloadRes::loadRes();
}

void LoadLayer::loadUpdate(float) {
    // Counting comes before drawing: the first tick shows "Loading.", the third "Loading...", and
    // the fourth wraps to plain "Loading" because 4 % 4 is 0.
    ++dots_;
    loading();
}

void LoadLayer::loading() {
    static const char* const kTexts[4] = {"Loading", "Loading.", "Loading..", "Loading..."};
    if (auto* label = dynamic_cast<Label*>(getChildByTag(tags::kLoadingLabel))) label->setString(kTexts[dots_ % 4]);
}
