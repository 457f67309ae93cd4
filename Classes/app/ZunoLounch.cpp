// Splash scene.
#include "app/ZunoLounch.h"

#include "app/LoadLayer.h"
#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/scene/transition.h"

using namespace engine;

// Shows a centred logo and moves on by itself. init queues a single action on the layer: a
// two-second wait, then a callback that replaces the running scene through a 0.3 s white fade.
Scene* ZunoLounch::createScene() {
    Scene* scene = Scene::create();
    scene->addChild(ZunoLounch::create());
    return scene;
}

ZunoLounch* ZunoLounch::create() { return createWithInit<ZunoLounch>(); }

bool ZunoLounch::init() {
    if (!Layer::init()) return false;
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();

    Sprite* logo = Sprite::create("zuno.png");
    logo->setPosition(origin + Vec2(size.width / 2, size.height / 2));
    addChild(logo, 2);

    runAction(Sequence::create(DelayTime::create(2.0f), CallFunc::create([]() {
                                   // LoadLayer's scene is created inside the callback, so its own
                                   // timers are not set up while the logo is still waiting.
                                   Director::getInstance()->replaceScene(
                                       TransitionFade::create(0.3f, LoadLayer::createScene(), Color3B(255, 255, 255)));
                               })));
    return true;
}
