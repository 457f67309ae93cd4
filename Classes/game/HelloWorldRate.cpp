// The rating prompt laid over the game-over screen from the 21st death of a run on.
#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "game/HelloWorld.h"
#include "ui/CSwallowTouchLayer.h"
#include "game/GameTags.h"

using namespace engine;

namespace {

// Opacity 0 and scale `from`, then a 0.2 s scale to `to` together with a fade-in.
void appear(Node* node, float from = 0.5f, float to = 1.0f) {
    node->setOpacity(0);
    node->setScale(from);
    // Both actions start together, so the node is fully opaque just as it reaches its final scale.
    node->runAction(Spawn::create(ScaleTo::create(0.2f, to), FadeIn::create(0.2f)));
}

Label* text(const char* content) {
    Label* label = Label::createWithBMFont("font_1_1.fnt", content);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setColor(Color3B(72, 38, 26));
    return label;
}

}  // namespace

// Builds the prompt on the overlay in one pass. The backdrop hangs directly on the prompt, while
// the paper, texts and buttons hang on a popup node inside it. Its three buttons all report to
// onClick, which tells them apart by tag.
void HelloWorld::rateUs() {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    float cx = origin.x + size.width / 2;
    float cy = origin.y + size.height / 2;

    CSwallowTouchLayer* prompt = CSwallowTouchLayer::create(0);
    overlay->addChild(prompt, 10, "rate");
    Sprite* backdrop = Sprite::create("background.png");
    backdrop->setPosition(Vec2(cx, cy));
    prompt->addChild(backdrop);
    Node* popup = Node::create();
    prompt->addChild(popup);

    Sprite* paper = Sprite::create("paper3.png");
    paper->setPosition(Vec2(cx, cy));
    popup->addChild(paper);
    appear(paper);
    // This is the unscaled size, so the offsets below are right although appear has just shrunk
    // the paper to half. With a height of 600 the heading sits 210 above the centre and the star
    // 0.17 * 600 + 15 = 117 above.
    Size p = paper->getContentSize();

    Label* love = text("LOVE OUR GAME?");
    love->setPosition(Vec2(cx, cy + 0.35f * p.height));
    popup->addChild(love, 10, "coinl");
    appear(love);

    Sprite* star = Sprite::create("star.png");
    star->setPosition(Vec2(cx, cy + 0.17f * p.height + 15));
    popup->addChild(star, 10);
    appear(star);

    Label* please = text("PLEASE RATE US!");
    please->setPosition(Vec2(cx, cy + 30));
    popup->addChild(please, 10, "coinl");
    // Ends at 0.7 to stay smaller than the heading, and starts at half of that, so it grows by the
    // same factor as the others.
    appear(please, 0.35f, 0.7f);

    struct Answer {
        int tag;
        float dy;
        const char* label;
    };
    // The offsets count down from the centre of the screen, not from the paper's edge, so a paper
    // of another height would need them adjusted.
    for (const Answer& answer :
         {Answer{tags::kRateFiveStars, -85, "5 STARS"}, Answer{tags::kRateLater, -205, "ASK ME LATER"}}) {
        ui::Button* button = ui::Button::create("ratebtn.png");
        button->setPosition(Vec2(cx, cy + answer.dy));
        button->addClickEventListener([this](Ref* sender) { onClick(sender); });
        // The tag given here is what onClick goes by; a button added without it could not be
        // recognised as an answer.
        popup->addChild(button, 0, answer.tag);
        // The back key answers "later", as closing the prompt would.
        if (answer.tag == tags::kRateLater) prompt->setBackButton(button);
        Label* caption = text(answer.label);
        // The caption is a child of the button, so half the button's size is its centre in local
        // coordinates. The caption alone fades in; the button is there at full size from the
        // start.
        caption->setPosition(Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));
        button->addChild(caption, 10, "coinl");
        appear(caption);
    }

    ui::Button* close = ui::Button::create("rateclose.png");
    // 0.4 of the paper's size from its centre puts the button a tenth of the width and height
    // inside the top right corner.
    close->setPosition(Vec2(cx + 0.4f * p.width, cy + 0.4f * p.height));
    close->addClickEventListener([this](Ref* sender) { onClick(sender); });
    popup->addChild(close, 0, tags::kRateClose);
    appear(close);
}
