// The title (logo and "Tap to play"), the seven menu buttons with their entrance animation, and the
// modal screen switch.
#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "game/GameTags.h"

using namespace engine;

namespace {

// Builds the title and the menu buttons, slides them in from outside the screen and swaps the
// modal page on the overlay. showMenu creates the buttons from a table and ends in aniEffect,
// which backToMenu calls again to replay the entrance. aniEffect finds its nodes by tag or name
// and skips missing ones, so the logo and label join in only if showStart has added them first. A
// sliding button has touch switched off, and isOnSlidingMenuButton relies on that flag.
struct MenuButton {
    int tag;
    const char* picture;
    bool left;
    // Offset from the middle of the screen in button heights: 2.3 puts a button 100 high 230 above
    // it. Neighbouring rows differ by 1.2, which leaves a gap of 0.2 of a height.
    float heightsUp;
};

const MenuButton kButtons[] = {
    {tags::kExplorationButton, "button1.png", true, 2.3f}, {tags::kAdvanceButton, "button2.png", true, 1.1f},
    {tags::kRateButton, "button4.png", true, -0.1f},       {tags::kShareButton, "button5.png", false, 2.3f},
    {tags::kMusicButton, "button6.png", false, 1.1f},      {tags::kShopButton, "button7.png", false, -0.1f},
    {tags::kMoreAppsButton, "button8.png", false, -1.3f}};

// A second entrance replaces a running one (by its tag) instead of adding its relative moves to it.
using tags::kEntranceAction;

// The slide-in with its overshoot; `direction` is +1 for the left column, -1 for the right one.
Sequence* slideIn(float direction) {
    struct Step {
        float duration, moveX, scaleX, scaleY;
    };
    // The moves add up to 340 - 70 + 50 - 30 + 10 = 300, exactly the distance the buttons are
    // placed outside their resting position. A changed step must keep that sum, or the buttons
    // stop in the wrong place. The whole slide takes 2/3 s.
    const Step steps[] = {{1.0f / 3, 340, 0.8f, 1.2f},
                          {1.0f / 12, -70, 1.15f, 0.85f},
                          {1.0f / 12, 50, 0.9f, 1.1f},
                          {1.0f / 12, -30, 1.05f, 0.95f},
                          {1.0f / 12, 10, 1, 1}};
    std::vector<FiniteTimeAction*> actions;
    actions.push_back(CallFuncN::create([](Node* node) {
        if (auto* button = dynamic_cast<ui::Button*>(node)) button->setTouchEnabled(false);
    }));
    for (const Step& step : steps) {
        actions.push_back(Spawn::create(MoveBy::create(step.duration, Vec2(direction * step.moveX, 0)),
                                        ScaleTo::create(step.duration, step.scaleX, step.scaleY)));
    }
    // An entrance that is replaced midway never gets here, but its successor ends with the same
    // step, so touch still comes back on.
    actions.push_back(CallFuncN::create([](Node* node) {
        if (auto* button = dynamic_cast<ui::Button*>(node)) button->setTouchEnabled(true);
    }));
    return Sequence::create(actions);
}

// Expects at most one entrance per node, which holds as long as entrances are started through
// here. The tag is set before the action runs so that the next call can find it.
void runEntrance(Node* node, Action* entrance) {
    node->stopActionByTag(kEntranceAction);
    entrance->setTag(kEntranceAction);
    node->runAction(entrance);
}

}  // namespace

void HelloWorld::showStart() {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    float top = origin.y + size.height;
    Vec2 middle = origin + Vec2(size.width / 2, size.height / 2);

    Sprite* logo = Sprite::create();
    // Waits 482 above the top edge until aniEffect brings it down.
    logo->setPosition(Vec2(origin.x + size.width / 2, top + 482));
    leftPanel->addChild(logo, 0, "title");
    logo->setTexture("LOGO.png");

    Label* tapLabel = Label::createWithBMFont("font_1_1.fnt", "Tap to play");
    tapLabel->setPosition(middle + Vec2(0, 50));
    leftPanel->addChild(tapLabel, 0, tags::kTapToPlay);
    tapLabel->setColor(Color3B(72, 38, 26));
    tapLabel->setScale(1.5f);
    // Stays invisible until aniEffect fades it in.
    tapLabel->setOpacity(0);

    // A scene created while mode 2 or 3 is stored, as after a restart, goes straight to that
    // mode's ready page.
    if (ConfigureReader::getInstance()->gameMode != 1) transitionShow(middle, readyShow());
}

void HelloWorld::showMenu() {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    float middleY = origin.y + size.height / 2;
    bool soundOn = ConfigureReader::getInstance()->soundOn;

    for (const MenuButton& entry : kButtons) {
        const char* picture = entry.tag == tags::kMusicButton && !soundOn ? "button61.png" : entry.picture;
        ui::Button* button = ui::Button::create(picture);
        button->setTag(entry.tag);
        // Taken from the loaded picture, so the row spacing follows the artwork.
        float h = button->getContentSize().height;
        // Resting places are 95 inside each edge; the extra 300 is what slideIn covers.
        float x = entry.left ? origin.x + 95 - 300 : origin.x + size.width - 95 + 300;
        button->setPosition(Vec2(x, middleY + entry.heightsUp * h));
        button->addClickEventListener([this](Ref* sender) { onClick(sender); });
        (entry.left ? leftPanel : rightPanel)->addChild(button, 0, entry.tag);
    }
    aniEffect();
}

void HelloWorld::aniEffect() {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    float top = origin.y + size.height;

    for (int i = 1; i <= 4; ++i) {
        // Rows start from top to bottom, from 15/60 = 0.25 s for the first to 30/60 = 0.5 s for
        // the fourth, so the last one settles after about 1.17 s.
        float delay = (5.0f * i + 10.0f) / 60.0f;
        if (Node* left = leftPanel->getChildByTag(tags::kMenuRowsLeft[i - 1])) {
            // The slide is made of relative moves, so a replay has to start from the same x again;
            // otherwise each one would end 300 further in.
            left->setPositionX(origin.x + 95 - 300);
            runEntrance(left, Sequence::create(DelayTime::create(delay), slideIn(1)));
        }
        if (Node* right = rightPanel->getChildByTag(tags::kMenuRowsRight[i - 1])) {
            right->setPositionX(origin.x + size.width - 95 + 300);
            runEntrance(right, Sequence::create(DelayTime::create(delay), slideIn(-1)));
        }
    }
    if (Node* tapLabel = leftPanel->getChildByTag(tags::kTapToPlay)) {
        tapLabel->setOpacity(0);
        // The 0.75 s wait equals the logo's 0.5 s drop plus three bounces of 1/12 s, so the label
        // starts to fade in as the logo settles.
        runEntrance(tapLabel, Sequence::create(DelayTime::create(0.75f), FadeIn::create(0.3f)));
    }
    if (Node* logo = leftPanel->getChildByName("title")) {
        float x = origin.x + size.width / 2;
        logo->setPosition(Vec2(x, top + 482));
        // These targets are absolute, so unlike the buttons' steps they need not add up: the logo
        // drops to 118 below the top, bounces up to 38, falls to 83 and ends at 118.
        runEntrance(logo, Sequence::create(MoveTo::create(0.5f, Vec2(x, top - 118)),
                                           MoveTo::create(1.0f / 12, Vec2(x, top - 38)),
                                           MoveTo::create(1.0f / 12, Vec2(x, top - 83)),
                                           MoveTo::create(1.0f / 12, Vec2(x, top - 118))));
    }
}

// Recognises a sliding button by its disabled touch, which slideIn sets only once its delay is
// over; before that the button is still waiting at its starting place. Hidden panels and buttons
// are skipped.
bool HelloWorld::isOnSlidingMenuButton(const Vec2& worldPoint) const {
    for (Node* panel : {leftPanel, rightPanel}) {
        if (!panel || !panel->isVisible()) continue;
        for (Node* child : panel->getChildren()) {
            auto* button = dynamic_cast<ui::Button*>(child);
            if (button && button->isVisible() && !button->isTouchEnabled() && button->hitTest(worldPoint)) return true;
        }
    }
    return false;
}

// Keeps one modal page at a time: the old holder goes, with its screen, before the new one is
// added. The point plays no part. A null screen leaves an empty holder, so the call then only
// closes what was open.
void HelloWorld::transitionShow(const Vec2&, Node* screen) {
    overlay->removeChildByName("mode4", true);
    Node* holder = Node::create();
    if (screen) holder->addChild(screen, 0, "mode4");
    // The holder carries the name that the removal above and backToMenu look for; order 1000 puts
    // it over the game-over page, which showEnd adds at 10.
    overlay->addChild(holder, 1000, "mode4");
}
