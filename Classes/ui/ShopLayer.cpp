// The skin shop: its screen and entrance animations, the carousel of portraits, the labels that
// follow the centred skin, and choosing a skin.
#include "ui/ShopLayer.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_keyboard.h"
#include "engine/notify/notification_center.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "game/GameTags.h"
#include "game/HelloWorld.h"
#include "game/ScreenAnimations.h"
#include "store/ConfigureReader.h"
#include "ui/CListView.h"
#include "ui/CSwallowTouchLayer.h"

using namespace engine;

// Indexed by skin number, the same number that picks the portrait file and the carousel cell, so
// moving an entry would caption the wrong portrait.
const char* const names[21] = {"Chick",    "Gazork",  "Black Dragon", "Penguin", "Elephant", "Unicorn", "Santa",
                               "One-Eyed", "Witch",   "Fangtooth",    "Elfin",   "Knight",   "Wizard",  "Mage",
                               "Princess", "Goddess", "Speed",        "Robot",   "Pharaoh",  "Vampire", "Clock"};
// Raising the skin count stops the build here until the bound of 21, in the header too, and the
// list are brought along.
static_assert(sizeof names / sizeof names[0] == ConfigureReader::kSkinCount, "one name per skin");

namespace {

const Color3B kTextColour(72, 38, 26);

void setButtonEnabled(Node* node, bool enabled) {
    if (auto* button = dynamic_cast<ui::Button*>(node)) button->setEnabled(enabled);
}

// A button takes no click while its entrance runs: disabled first, enabled by its last step.
// Call it on a new button: the button is disabled at once too, since a key can come before the
// entrance's first step.
Sequence* whileDisabled(ui::Button* button, FiniteTimeAction* entrance) {
    // From here only the sequence's last step enables the button again, so an entrance stopped
    // halfway would leave it dead to taps and keys.
    button->setEnabled(false);
    return Sequence::create(CallFuncN::create([](Node* node) { setButtonEnabled(node, false); }), entrance,
                            CallFuncN::create([](Node* node) { setButtonEnabled(node, true); }));
}

bool isClickable(const ui::Button* button) { return button && button->isEnabled() && button->isTouchEnabled(); }

}  // namespace

ShopLayer* ShopLayer::create() { return createWithInit<ShopLayer>(); }

ShopLayer::~ShopLayer() = default;

// The list spaces cells by this width when they are added and centres by it later, so it must stay
// constant. A cell can become current within 75 points of the centre line; half of 140 is 70, so
// one is in reach at any point between two neighbours.
Size ShopLayer::sizeForCell() { return Size(140, 100); }

bool ShopLayer::init() {
    if (!Layer::init()) return false;
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    float cx = origin.x + size.width / 2;
    float cy = origin.y + size.height / 2;
    float top = origin.y + size.height;

    // Added first, so it lies beneath the shop's own buttons and carousel.
    CSwallowTouchLayer* barrier = CSwallowTouchLayer::create(0);
    addChild(barrier);

    Sprite* background = Sprite::create("background.png");
    background->setPosition(Vec2(cx, cy));
    addChild(background);

    returnButton = ui::Button::create("return.png");
    returnButton->setPosition(Vec2(origin.x + 70, top + 90));
    returnButton->addClickEventListener([this](Ref* sender) { onClicked(sender); });
    addChild(returnButton, 0, tags::kShopReturn);
    returnButton->runAction(whileDisabled(returnButton, screen_animations::drop()));
    barrier->setBackButton(returnButton);

    confirmButton = ui::Button::create("confirm.png");
    confirmButton->setPosition(Vec2(cx, cy - 250));
    confirmButton->setScale(0);
    confirmButton->addClickEventListener([this](Ref* sender) { onClicked(sender); });
    addChild(confirmButton, 0, tags::kShopConfirm);
    // The button waits 1/3 s at scale 0, then bounces for 1/6 + 4/12 s, so it takes clicks after
    // about 5/6 s. The carousel's slide lasts 5/12 s, so the row has settled by then.
    confirmButton->runAction(whileDisabled(
        confirmButton, Sequence::create({DelayTime::create(1.0f / 3), ScaleTo::create(1.0f / 6, 1.2f),
                                         ScaleTo::create(1.0f / 12, 0.85f), ScaleTo::create(1.0f / 12, 1.1f),
                                         ScaleTo::create(1.0f / 12, 0.95f), ScaleTo::create(1.0f / 12, 1.0f)})));

    // The text is a placeholder: showSkins() has it rewritten before init() returns.
    counterLabel = Label::createWithBMFont("font_1_1.fnt", "1/24");
    counterLabel->setColor(kTextColour);
    // Anchored at its right edge, so a longer count grows to the left and the margin stays 40
    // points.
    counterLabel->setAnchorPoint(Vec2(1, 0.5f));
    counterLabel->setPosition(Vec2(origin.x + size.width - 40, top + 90));
    addChild(counterLabel);
    counterLabel->runAction(screen_animations::drop());

    nameLabel = Label::createWithBMFont("font_1_1.fnt", "");
    nameLabel->setColor(kTextColour);
    nameLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    nameLabel->setPosition(Vec2(cx, cy + 100));
    nameLabel->setOpacity(0);
    addChild(nameLabel);
    nameLabel->runAction(FadeIn::create(0.5f));

    listenToKeys();
    // Must follow the creation of both labels and the confirm button: centring the first skin
    // calls listDidScrollFinish() at once, and that uses all three without a null check.
    showSkins();
    return true;
}

void ShopLayer::showSkins() {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();

    listView = CListView::create(Size(size.width, 100), this);
    listView->setPosition(Vec2(origin.x + size.width / 2 + 640, origin.y + size.height / 2));
    addChild(listView);
    // Net travel is 70 - 710 = -640, which undoes the starting offset: with a centre of 320 the
    // view goes 960, 250, 320. It has to end on the centre line, which the list's row positions
    // assume. Cells crossing the line on the way can become current for a moment, and the labels
    // follow them.
    listView->runAction(
        Sequence::create(MoveBy::create(1.0f / 3, Vec2(-710, 0)), MoveBy::create(1.0f / 12, Vec2(70, 0))));
    // The cells must exist before the range check below, which reads their count.
    addPages();

    int skin = ConfigureReader::getInstance()->getRealSkin();
    // Only a bug elsewhere puts an unknown skin in memory; the shop still opens, on the first one.
    if (skin < 0 || skin >= listView->getItemCount()) {
        log("Assert failed: skin %d has no cell, the shop opens on skin 0 (Classes/ShopLayer)", skin);
        skin = 0;
    }
    listView->setDefaultCellIndex(skin);
}

void ShopLayer::addPages() {
    for (int s = 0; s < ConfigureReader::kSkinCount; ++s) {
        char picture[32];
        std::snprintf(picture, sizeof picture, "skinani%d_1_11.png", s);
        // Cell index equals skin number only because cells are added in order with none left out;
        // addItem() gives a null cell no index, which would shift every later skin down by one.
        listView->addItem(Sprite::create(picture));
    }
}

// Called on the first centring, when a glide ends and whenever another cell becomes current during
// a drag or slide, so it can repeat for the same cell and must only refresh what is shown.
void ShopLayer::listDidScrollFinish(CListView* list) {
    if (!list) return;
    int current = list->getCurrentIndex();
    log("pageViewDidScroll %d", current);
    nameLabel->setString(current >= 0 && current < ConfigureReader::kSkinCount ? names[current] : "");
    char counter[32];
    // The index counts from 0 and the display from 1: cell 4 of 21 reads "5/21".
    std::snprintf(counter, sizeof counter, "%d/%d", current + 1, list->getItemCount());
    counterLabel->setString(counter);
    confirmButton->loadTextureNormal("confirm.png");
    confirmButton->setVisible(true);
}

void ShopLayer::onClicked(Ref* sender) {
    // Closing releases the shop; it must outlive this call.
    RetainForCall keepAlive(this);
    ConfigureReader* config = ConfigureReader::getInstance();
    if (config->soundOn) AudioEngine::getInstance()->playEffect("button.mp3", false, 1.0f, 0.0f, 1.0f);
    auto* node = dynamic_cast<Node*>(sender);
    if (!node) return;
    switch (node->getTag()) {
        case tags::kShopReturn:
            transitionShow(node->getPosition());
            break;
        case tags::kShopConfirm: {
            // During a glide this is the cell nearest the line now, not the one a key step is
            // heading for.
            int skin = listView->getCurrentIndex();
            config->setFakeSkin(skin);
            ConfigureReader::setIntForKey(skin, "skinIndex");
            // Posted after the choice is stored, so an observer that reads the configuration finds
            // the new skin.
            NotificationCenter::getInstance()->postNotification("SkinChange");
            transitionShow(node->getPosition());
            break;
        }
        default:
            break;
    }
}

void ShopLayer::transitionShow(const Vec2&) {
    if (hello) hello->aniEffect();
    // This may drop the last reference to the shop, so no member may be used afterwards unless the
    // caller holds one, as onClicked() does.
    removeFromParentAndCleanup(true);
}

void ShopLayer::listenToKeys() {
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode key) {
        switch (key) {
            case KeyCode::LEFT_ARROW:
                listView->scrollByCells(-1);
                return true;
            case KeyCode::RIGHT_ARROW:
                listView->scrollByCells(1);
                return true;
            case KeyCode::ENTER:
                // Like a click: nothing while the button is still coming in.
                if (isClickable(confirmButton)) onClicked(confirmButton);
                // Enter is claimed even when the button was not ready, so it goes no further.
                return true;
            case KeyCode::ESCAPE:
                break;  // the back key is the barrier's: it presses the return button
        }
        return false;
    };
    // Wheel down (towards the player) moves on to the next skin, as the right arrow does.
    keys->onMouseScroll = [this](float notches) {
        // Rounded to whole cells with the sign turned: -1 notch gives +1 cell. Less than half a
        // notch gives 0, which merely glides the current cell back to the centre.
        listView->scrollByCells(-static_cast<int>(std::lround(notches)));
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}
