// The view follows the bird by moving the whole layer; four wall tiles keep the shaft endless.
#include <cmath>

#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"

using namespace engine;

// Eases the layer towards a height derived from the bird, then places the wall tiles from the
// layer's position. Each call covers a fifth of the remaining vertical distance, so the view
// trails the bird.
void HelloWorld::cameraLogic() {
    float c = cameraLine;
    float b = bird->getPositionY();
    float target;
    if (b >= c) {
        // A bird 300 above the line gives -300; one 50 above gives -50, which is lowered to -200.
        target = c - b;
        if (target > -200) target = -200;
    } else {
        target = (Director::getInstance()->getVisibleOrigin().y + 195 - b) / 2;
    }
    if (cameraLimit < target) target = cameraLimit;
    Vec2 now = getPosition();
    setPosition(Vec2(0.8f * now.x, 0.8f * now.y + 0.2f * target));
    background->setPositionY(568 - getPositionY());
}

void HelloWorld::wallLogic() {
    Node* lower[2] = {getChildByName("edge1"), getChildByName("edge2")};
    Node* upper[2] = {getChildByName("edge11"), getChildByName("edge21")};
    if (!lower[0] || !lower[1] || !upper[0] || !upper[1]) return;
    // At layer y -1500, k is 1: the lower tiles go to 1136 and the upper ones to 2272.
    float k = std::floor(std::fabs(getPositionY()) / 1136.0f);
    for (Node* tile : lower) tile->setPositionY(k * 1136);
    for (Node* tile : upper) tile->setPositionY((k + 1) * 1136);
}
