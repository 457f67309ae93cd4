// The game-over screen: coin total, distance, best distance with its badge, and the restart button.
#include <cstdio>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "game/HelloWorld.h"
#include "game/ScreenAnimations.h"
#include "store/ConfigureReader.h"
#include "ui/CSwallowTouchLayer.h"
#include "game/GameTags.h"

using namespace engine;

namespace {

// Closes a round: it banks the coins, compares the distance with the stored best and lays the
// results out on a new overlay page. onFail calls showEnd after its delay, when score and
// roundCoins are final. The restart button goes back through onClick, which replaces the scene.
const Color3B kTextColour(72, 38, 26);

Label* text(const char* content) {
    Label* label = Label::createWithBMFont("font_1_1.fnt", content);
    label->setColor(kTextColour);
    return label;
}

}  // namespace

void HelloWorld::showEnd() {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    float cx = origin.x + size.width / 2;
    float cy = origin.y + size.height / 2;
    ConfigureReader* config = ConfigureReader::getInstance();

    CSwallowTouchLayer* page = CSwallowTouchLayer::create(0);
    // The name matters: onClick looks for "mode3" to decide whether a share carries the score.
    overlay->addChild(page, 10, "mode3");

    // Must run once per round, since roundCoins is overwritten just below and no longer holds the
    // round's own count.
    int total = config->getTotalCoin() + roundCoins;
    config->setTotalCoin(total);
    roundCoins = config->totalCoin;  // the masked form, as the store holds it

    screen_animations::addCoinTotal(page, total, "total", kTextColour);

    char buffer[64];
    ui::Button* reset = ui::Button::create("reset.png");
    reset->setPosition(Vec2(cx, cy - 200));
    reset->setScale(0);
    reset->addClickEventListener([this](Ref* sender) { onClick(sender); });
    page->addChild(reset, 10, tags::kRestart);
    reset->runAction(screen_animations::pop());

    std::snprintf(buffer, sizeof buffer, "SCORE: %dM", score);
    Label* distance = text(buffer);
    // This label starts 640 left of the centre and the best score 640 right of it; the opposite
    // slide arguments bring them in from both sides.
    distance->setPosition(Vec2(cx - 640, cy + 250));
    page->addChild(distance, 10, "coinl");
    distance->runAction(screen_animations::slide(1));

    int best = config->getBestCoin();
    // With a best of 120 and a score of 150, 150 is stored, the badge appears and the line below
    // prints 150. An equal score earns no badge.
    if (best < score) {
        config->setBestCoin(score);
        Sprite* badge = Sprite::create("new.png");
        // The badge follows the text width: a label 300 wide puts it 252 right of the centre.
        badge->setPosition(Vec2(cx + 0.6f * distance->getContentSize().width + 72, cy + 300));
        page->addChild(badge, 10);
    }
    std::snprintf(buffer, sizeof buffer, "BEST SCORE: %dM", best > score ? best : score);
    Label* bestLabel = text(buffer);
    bestLabel->setPosition(Vec2(cx + 640, cy + 150));
    page->addChild(bestLabel, 10, "coinl");
    bestLabel->runAction(screen_animations::slide(-1));

    screen_animations::addEdges(page);

    // The prompt can first appear on the 21st counted failure, and stops once an answer clears
    // showRate.
    if (config->failNum > 20 && config->showRate) rateUs();
}
