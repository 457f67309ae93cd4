// The ready pages of the advance and exploration modes: the mode's name, its best distance, the coin
// total, and the page itself as the play button.
#include <cstdio>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "game/FrameAnimation.h"
#include "game/HelloWorld.h"
#include "game/ScreenAnimations.h"
#include "store/ConfigureReader.h"
#include "ui/CSwallowTouchLayer.h"
#include "game/GameTags.h"

using namespace engine;

namespace {

// The wait matches the 0.75 s after which the play button is enabled and the bird reappears, so
// the fades finish at 1.05 s.
Sequence* fadeInLater() { return Sequence::create(DelayTime::create(0.75f), FadeIn::create(0.3f)); }

}  // namespace

// Builds the page and returns it without a parent, so the caller has to attach it. Some effects
// are immediate all the same: the bottom block goes onto the game layer's background, and the bird
// changes its picture and is hidden. Modes other than 2 and 3 get null.
Node* HelloWorld::readyShow() {
    // Done before the mode is checked, so a block left by an earlier page goes even when no new
    // page is built.
    background->removeChildByTag(tags::kBottomBlock, true);
    ConfigureReader* config = ConfigureReader::getInstance();
    int mode = config->gameMode;
    if (mode != 2 && mode != 3) return nullptr;
    bool exploration = mode == 3;

    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    float cx = origin.x + size.width / 2;
    float cy = origin.y + size.height / 2;
    float top = origin.y + size.height;
    Color3B colour = exploration ? Color3B(209, 174, 116) : Color3B(72, 38, 26);
    int playTag = exploration ? tags::kPlayExploration : tags::kPlayAdvance;
    auto text = [&](const char* content) {
        Label* label = Label::createWithBMFont("font_1_1.fnt", content);
        label->setColor(colour);
        return label;
    };

    CSwallowTouchLayer* page = CSwallowTouchLayer::create(0);

    Sprite* block = Sprite::create("bottomBlock1.png");
    block->setAnchorPoint(Vec2(0.5f, 0));
    block->setPosition(Vec2(cx, origin.y));
    background->addChild(block, 0, tags::kBottomBlock);
    // The block belongs to the game layer, which lies below the overlay, so it needs a higher
    // global order to be drawn over the page. The bird gets one more still and is drawn in front
    // of the block.
    block->setGlobalZOrder(overlay->getGlobalZOrder() + 1);
    block->runAction(RepeatForever::create(Animate::create(animationFromPattern("bottomBlock%d.png", 6, 0.1f, false))));

    Vec2 middle(cx, cy);
    if (exploration) {
        Sprite* back = Sprite::create("back1.png");
        back->setPosition(middle);
        page->addChild(back, 10);
    }
    ui::Button* play = ui::Button::create(exploration ? "back1.png" : "background.png");
    play->setPosition(middle);
    // Disabled for the first 0.75 s, so a tap made while the page is still coming in does not
    // start the round.
    play->setEnabled(false);
    play->addClickEventListener([this](Ref* sender) { onClick(sender); });
    page->addChild(play, 10, playTag);
    play->runAction(Sequence::create(DelayTime::create(0.75f), CallFuncN::create([](Node* node) {
                                         static_cast<ui::Button*>(node)->setEnabled(true);
                                     })));

    ui::Button* back = ui::Button::create("return.png");
    // Starts 90 points above the visible top, ahead of its drop action.
    back->setPosition(Vec2(origin.x + 70, top + 90));
    back->addClickEventListener([this](Ref* sender) { onClick(sender); });
    page->addChild(back, 10, tags::kBackToMenu);
    back->runAction(screen_animations::drop());
    // The back key then does the same as this button, through the same onClick path.
    page->setBackButton(back);

    screen_animations::addCoinTotal(page, config->getTotalCoin(), "coinl", colour);

    char buffer[64];
    Label* title = text(exploration ? "EXPLORATION MODE" : "ADVANCE MODE");
    title->setScale(1.5f);
    // The title starts 640 points left of the centre and the best score 640 points right of it, so
    // their slides take opposite signs.
    title->setPosition(Vec2(cx - 640, top - 240));
    page->addChild(title, 10);
    title->runAction(screen_animations::slide(1));

    Label* hint = text("Tap to play");
    hint->setScale(1.5f);
    hint->setOpacity(0);
    hint->setPosition(Vec2(cx, cy + 50));
    // The hint carries the play button's tag but has no click listener; the tap is taken by the
    // button underneath.
    page->addChild(hint, exploration ? 11 : 10, playTag);
    hint->runAction(fadeInLater());

    // The array starts at mode 1, so mode 2 reads entry 1 and mode 3 entry 2. The early return
    // above keeps other modes from reaching this index.
    std::snprintf(buffer, sizeof buffer, "BEST SCORE:%dM", config->bestCoin[mode - 1]);
    Label* best = text(buffer);
    best->setPosition(Vec2(cx + 640, cy - 100));
    page->addChild(best, exploration ? 11 : 10, "coinl");
    best->runAction(screen_animations::slide(-1));

    Sprite* light = Sprite::create(exploration ? "light3.png" : "light2.png");
    // The sprite is placed by its centre, so 0.6 of its height leaves a gap of a tenth below it: a
    // light 400 high is centred at 240 and begins 40 above the bottom.
    light->setPosition(Vec2(cx, origin.y + 0.6f * light->getContentSize().height));
    light->setOpacity(0);
    if (exploration) {
        // moveLogic finds the light by this name and moves it along with the bird. The inner light
        // is its child and so moves with it.
        page->addChild(light, 10, "light");
        Sprite* inner = Sprite::create("light2.png");
        inner->setPosition(Vec2(light->getContentSize().width / 2, light->getContentSize().height / 2));
        inner->setOpacity(0);
        light->addChild(inner);
        inner->runAction(fadeInLater());
    } else {
        page->addChild(light, 10);
        light->setVisible(false);
    }
    light->runAction(fadeInLater());

    Sprite* line = Sprite::create("line.png");
    line->setPosition(Vec2(cx, origin.y + 200));
    page->addChild(line, 10);

    // Picks the fixed picture for the direction the bird is running in, from the same sets
    // changeDirect uses: 3 for exploration, else 1.
    bird->setTexture(skinPicture(exploration ? 3 : 1, speedX > 0 ? 9 : 10));
    bird->setGlobalZOrder(overlay->getGlobalZOrder() + 2);

    screen_animations::addEdges(page);

    bird->setVisible(false);
    if (Scene* scene = getScene()) {
        // The wait runs on the scene rather than on the page, which has no parent yet. If this
        // layer is not in a scene, no reappearance is queued.
        scene->runAction(
            Sequence::create(DelayTime::create(0.75f), CallFunc::create([this]() { bird->setVisible(true); })));
    }
    return page;
}
