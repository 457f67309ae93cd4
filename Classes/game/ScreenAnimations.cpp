// Entrance animations of the screens.
#include "game/ScreenAnimations.h"

#include <cstdio>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/sprite.h"

using namespace engine;

namespace screen_animations {

// Moves are relative and scales absolute: the offsets -200 + 50 - 40 + 30 - 10 add up to -170, so
// the caller must place the node 170 points above its resting place, and it ends at scale 1
// whatever scale it had before.
Sequence* drop() {
    struct Step {
        float duration, dy, sx, sy;
    };
    const Step steps[] = {{1.0f / 3, -200, 1.2f, 0.8f},
                          {1.0f / 12, 50, 0.85f, 1.15f},
                          {1.0f / 12, -40, 1.1f, 0.9f},
                          {1.0f / 12, 30, 0.95f, 1.05f},
                          {1.0f / 12, -10, 1, 1}};
    std::vector<FiniteTimeAction*> actions{DelayTime::create(0.25f)};
    for (const Step& s : steps) {
        // Move and scale share one duration, so each squash or stretch ends exactly when its
        // bounce does.
        actions.push_back(
            Spawn::create(MoveBy::create(s.duration, Vec2(0, s.dy)), ScaleTo::create(s.duration, s.sx, s.sy)));
    }
    return Sequence::create(actions);
}

// The skew first leans against the travel, then swings with shrinking angles: for direction 1 it
// goes -50, 40, -30, 20, -10, 0. The last 0 is needed to leave the node upright. The whole takes
// 1/3 + 5/12 = 0.75 s.
Sequence* slide(float direction) {
    std::vector<FiniteTimeAction*> actions{Spawn::create(MoveBy::create(1.0f / 3, Vec2(direction * 640, 0)),
                                                         SkewTo::create(1.0f / 3, -direction * 50, 0))};
    for (float angle : {40.0f, -30.0f, 20.0f, -10.0f, 0.0f}) {
        actions.push_back(SkewTo::create(1.0f / 12, direction * angle, 0));
    }
    return Sequence::create(actions);
}

// The starting scale is not set here, so the caller must set it to 0 beforehand, or the node shows
// during the delay.
Sequence* pop() {
    return Sequence::create({DelayTime::create(1.0f / 6), ScaleTo::create(1.0f / 6, 1.2f),
                             ScaleTo::create(1.0f / 12, 0.85f), ScaleTo::create(1.0f / 12, 1.1f),
                             ScaleTo::create(1.0f / 12, 0.95f), ScaleTo::create(1.0f / 12, 1.0f)});
}

void addCoinTotal(Node* page, int total, const std::string& name, const Color3B& colour) {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    float top = origin.y + size.height;

    Sprite* coin = Sprite::create("flower_1.png");
    coin->setAnchorPoint(Vec2(1, 0.5f));
    // Starts above the top edge; after the 170-point drop it rests at top - 80.
    coin->setPosition(Vec2(origin.x + size.width - 60, top + 90));
    page->addChild(coin, 10);
    coin->runAction(drop());

    char text[32];
    std::snprintf(text, sizeof text, "%d", total);
    Label* label = Label::createWithBMFont("font_1_1.fnt", text);
    label->setColor(colour);
    // Anchored on the right, so a longer number grows to the left, away from the coin.
    label->setAnchorPoint(Vec2(1, 0.5f));
    label->setPosition(Vec2(origin.x + size.width - 120, top + 85));
    page->addChild(label, 10, name);
    label->runAction(drop());
}

void addEdges(Node* page) {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    Sprite* leftEdge = Sprite::create("edge1.png");
    leftEdge->setAnchorPoint(Vec2(1, 0));
    // Mirrors the picture about its right-hand anchor, so it extends rightwards from the left
    // border into view.
    leftEdge->setScaleX(-1);
    leftEdge->setPosition(origin);
    page->addChild(leftEdge, 10, "edge1");
    Sprite* rightEdge = Sprite::create("edge1.png");
    rightEdge->setAnchorPoint(Vec2(1, 0));
    rightEdge->setPosition(origin + Vec2(size.width, 0));
    page->addChild(rightEdge, 10, "edge2");
}

}  // namespace screen_animations
