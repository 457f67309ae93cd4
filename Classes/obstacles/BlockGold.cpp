// The coin flower's collection: count, floating label, burst.
#include "obstacles/BlockGold.h"

#include <cstdio>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/HelloWorld.h"
#include "obstacles/ObstacleRules.h"
#include "store/ConfigureReader.h"

using namespace engine;

BlockGold* BlockGold::create() { return createWithInit<BlockGold>(); }

int BlockGold::coinValue(int gameMode) { return gameMode == 2 ? 2 : gameMode == 3 ? 3 : 1; }

bool BlockGold::init() {
    if (!Node::init()) return false;
    Sprite* flower = Sprite::create("flower_1.png");
    addChild(flower, 0, "block");
    flower->runAction(RepeatForever::create(Animate::create(animationFromPattern("flower_%d.png", 3, 0.2f, true))));
    scheduleUpdate();
    return true;
}

void BlockGold::update(float) {
    if (scene->isOver) {
        removeFromParentAndCleanup(true);
        return;
    }
    if (obstacles::removeIfLeftBehind(this, scene)) return;
    if (obstacles::pickupPoint(scene).distance(getPosition()) > kCollectReach) return;
    collect();
}

void BlockGold::collect() {
    obstacles::playEffect("coin.mp3");
    int mode = ConfigureReader::getInstance()->gameMode;
    int value = coinValue(mode);
    scene->roundCoins += value;

    char text[16];
    std::snprintf(text, sizeof text, "+%d", value);
    Label* label = Label::createWithBMFont("font_1_1.fnt", text);
    label->setPosition(getPosition() + scene->getPosition());
    label->setScale(1.2f);
    label->setGlobalZOrder(100);
    label->setColor(mode == 3 ? Color3B(209, 174, 116) : Color3B(72, 38, 26));
    // On the running scene, not the scrolling layer, so the label keeps its place on the screen.
    if (Scene* running = Director::getInstance()->getRunningScene()) running->addChild(label, 2);
    label->runAction(Sequence::create(Spawn::create(FadeIn::create(0.4f), MoveBy::create(0.4f, Vec2(0, 50))),
                                      FadeOut::create(0.5f), RemoveSelf::create()));

    unscheduleAllCallbacks();
    removeChildByName("block", true);
    const Vec2 moves[4] = {{-80, -80}, {80, -80}, {-80, 80}, {80, 80}};
    char name[32];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "gold_big%d.png", i + 1);
        Sprite* piece = Sprite::create(name);
        addChild(piece);
        piece->runAction(Spawn::create(EaseSineOut::create(MoveBy::create(1.0f, moves[i])), FadeOut::create(0.5f)));
    }
    // Once the pieces have flown and faded nothing of the flower shows; leaving then keeps long
    // rounds from drawing and holding every flower ever collected.
    runAction(Sequence::create(DelayTime::create(1.0f), RemoveSelf::create()));
}
