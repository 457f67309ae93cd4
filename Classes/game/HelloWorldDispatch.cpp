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

using namespace engine;

void HelloWorld::onClick(Ref* sender) {
    playEffect("button.mp3");
    auto* node = dynamic_cast<Node*>(sender);
    if (!node) return;
    ConfigureReader* config = ConfigureReader::getInstance();
    switch (node->getTag()) {
        case 1:
            config->gameMode = 3;
            config->event("explorationbtn", nullptr);
            transitionShow(node->getPosition(), readyShow());
            break;
        case 2:
            config->gameMode = 2;
            config->event("advancebtn", nullptr);
            transitionShow(node->getPosition(), readyShow());
            break;
        case 3:
            config->event("ratebtn", nullptr);
            NativeUtils::rateHandle();
            break;
        case 5:
            config->event("sharebtn", nullptr);
            NativeUtils::shareHandle(0, overlay->getChildByName("mode3") ? score : 0);
            break;
        case 6: {
            config->event("musicbtn", nullptr);
            config->soundSwitch();
            const char* picture = config->soundOn ? "button6.png" : "button61.png";
            if (auto* button = dynamic_cast<ui::Button*>(node)) button->loadTextureNormal(picture);
            if (auto* menuButton = dynamic_cast<ui::Button*>(rightPanel->getChildByTag(6))) {
                menuButton->loadTextureNormal(picture);
            }
            break;
        }
        case 7: {
            config->event("clothbtn", nullptr);
            ShopLayer* shop = ShopLayer::create();
            shop->setTag(444);
            transitionShow(node->getPosition(), shop);
            shop->setHello(this);
            break;
        }
        case 8:
            NativeUtils::moreApp();
            break;
        case 9:
            startCommonRound();
            break;
        case 11:
            backToMenu();
            break;
        case 12:
            if (auto* button = dynamic_cast<ui::Button*>(node)) button->setEnabled(false);
            startExplorationRound();
            break;
        case 13: {
            Director::getInstance()->replaceScene(HelloWorld::createScene());
            int mode = config->gameMode;
            config->event(mode == 1 ? "commonreset" : mode == 2 ? "advancereset" : "explorationreset", nullptr);
            break;
        }
        case 15:
            if (auto* button = dynamic_cast<ui::Button*>(node)) button->setEnabled(false);
            startAdvanceRound();
            break;
        case 18:
            config->event("ratebtn", nullptr);
            NativeUtils::rateHandle();
            config->showRate = false;
            ConfigureReader::setBoolForKey(false, "showRate");
            overlay->removeChildByName("rate", true);
            break;
        case 19:
        case 20:
            config->showRate = false;
            overlay->removeChildByName("rate", true);
            break;
        default:
            break;
    }
}

void HelloWorld::backToMenu() {
    ConfigureReader::getInstance()->gameMode = 1;
    background->removeChildByTag(123, true);
    if (Node* label = leftPanel->getChildByTag(9)) label->setVisible(true);
    if (auto* logo = dynamic_cast<Sprite*>(leftPanel->getChildByName("title"))) {
        logo->setVisible(true);
        logo->setTexture("LOGO.png");
    }
    bird->setTexture(skinPicture(1, speedX > 0 ? 9 : 10));
    overlay->removeChildByName("mode4", true);
    bird->setGlobalZOrder(0);
    aniEffect();
}
