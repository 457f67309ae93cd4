// Every button click of the game scene arrives here and is dispatched on the sender's tag.
#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/scene/transition.h"
#include "engine/ui/button.h"
#include "game/HelloWorld.h"
#include "platform/NativeUtils.h"
#include "store/ConfigureReader.h"
#include "ui/ShopLayer.h"
#include "game/GameTags.h"

using namespace engine;

// Turns a button's tag into its effect, after playing the click sound for any sender. The two mode
// buttons only store the mode and open the ready page through transitionShow; the play buttons on
// that page start the round. Restart builds a fresh scene instead of resetting this one. Mode,
// sound and rating state live in the config singleton, so they outlast the layer.
void HelloWorld::onClick(Ref* sender) {
    playEffect("button.mp3");
    auto* node = dynamic_cast<Node*>(sender);
    if (!node) return;
    ConfigureReader* config = ConfigureReader::getInstance();
    switch (node->getTag()) {
        case tags::kExplorationButton:
            // The mode is stored before readyShow() builds its page. It also stays behind for
            // showStart, which opens the ready page for any mode but 1.
            config->gameMode = 3;
            config->event("explorationbtn", nullptr);
            transitionShow(node->getPosition(), readyShow());
            break;
        case tags::kAdvanceButton:
            config->gameMode = 2;
            config->event("advancebtn", nullptr);
            transitionShow(node->getPosition(), readyShow());
            break;
        case tags::kRateButton:
            config->event("ratebtn", nullptr);
            NativeUtils::rateHandle();
            break;
        case tags::kShareButton:
            config->event("sharebtn", nullptr);
            // The real score is shared only while the game-over page, which showEnd names "mode3",
            // is on the overlay; from the menu it is 0.
            NativeUtils::shareHandle(0, overlay->getChildByName("mode3") ? score : 0);
            break;
        case tags::kMusicButton: {
            config->event("musicbtn", nullptr);
            // The switch must come first, since the picture is chosen from the new state of
            // soundOn.
            config->soundSwitch();
            const char* picture = config->soundOn ? "button6.png" : "button61.png";
            if (auto* button = dynamic_cast<ui::Button*>(node)) button->loadTextureNormal(picture);
            // The sender may be another button with the same tag, so the right panel's own button
            // is updated as well.
            if (auto* menuButton = dynamic_cast<ui::Button*>(rightPanel->getChildByTag(tags::kMusicButton))) {
                menuButton->loadTextureNormal(picture);
            }
            break;
        }
        case tags::kShopButton: {
            config->event("clothbtn", nullptr);
            ShopLayer* shop = ShopLayer::create();
            shop->setTag(tags::kShopScreen);
            transitionShow(node->getPosition(), shop);
            shop->setHello(this);
            break;
        }
        case tags::kMoreAppsButton:
            NativeUtils::moreApp();
            break;
        case tags::kTapToPlay:
            startCommonRound();
            break;
        case tags::kBackToMenu:
            backToMenu();
            break;
        case tags::kPlayExploration:
            // Disabled before the round starts, so a second tap on the same button cannot start it
            // again.
            if (auto* button = dynamic_cast<ui::Button*>(node)) button->setEnabled(false);
            startExplorationRound();
            break;
        case tags::kRestart: {
            // No mode is written in this case, so the new scene is built with the mode just
            // played.
            Director::getInstance()->replaceScene(HelloWorld::createScene());
            int mode = config->gameMode;
            config->event(mode == 1 ? "commonreset" : mode == 2 ? "advancereset" : "explorationreset", nullptr);
            break;
        }
        case tags::kPlayAdvance:
            if (auto* button = dynamic_cast<ui::Button*>(node)) button->setEnabled(false);
            startAdvanceRound();
            break;
        case tags::kRateFiveStars:
            config->event("ratebtn", nullptr);
            NativeUtils::rateHandle();
            config->showRate = false;
            // This answer is also stored under a key, whereas the Later and Close cases below
            // clear only the field.
            ConfigureReader::setBoolForKey(false, "showRate");
            overlay->removeChildByName("rate", true);
            break;
        case tags::kRateLater:
        case tags::kRateClose:
            config->showRate = false;
            overlay->removeChildByName("rate", true);
            break;
        default:
            break;
    }
}

// Closes the ready page and returns to the title in mode 1, the common one. The label and logo are
// made visible before aniEffect, because that only fades or moves them and would otherwise animate
// hidden nodes.
void HelloWorld::backToMenu() {
    ConfigureReader::getInstance()->gameMode = 1;
    background->removeChildByTag(tags::kBottomBlock, true);
    if (Node* label = leftPanel->getChildByTag(tags::kTapToPlay)) label->setVisible(true);
    if (auto* logo = dynamic_cast<Sprite*>(leftPanel->getChildByName("title"))) {
        logo->setVisible(true);
        logo->setTexture("LOGO.png");
    }
    // The picture follows the sideways direction: number 9 when speedX is positive, 10 otherwise.
    bird->setTexture(skinPicture(1, speedX > 0 ? 9 : 10));
    overlay->removeChildByName("mode4", true);
    // Global order 0 puts the bird back into the normal drawing order of the scene tree.
    bird->setGlobalZOrder(0);
    aniEffect();
}
