// The spawner that keeps the shaft filled up to 5000 points above the view: wall blocks in groups on
// both walls, and in the middle runs of coin flowers, each run followed by one obstacle or pickup
// (coin flowers only in the exploration mode).
#include <cmath>

#include "engine/scene/director.h"
#include "game/HelloWorld.h"
#include "obstacles/BlockA.h"
#include "obstacles/BlockB.h"
#include "obstacles/BlockE.h"
#include "obstacles/BlockF.h"
#include "obstacles/BlockGold.h"
#include "obstacles/PropA.h"
#include "obstacles/PropB.h"
#include "obstacles/PropC.h"
#include "store/ConfigureReader.h"

using namespace engine;

namespace {

constexpr int kLookAhead = 5000;     // lanes are filled this far above the view's bottom
constexpr int kFlowerWindow = 3000;  // a coin flower is placed once its height is this close

// The object knows its scene before it joins its container, as every object expects.
template <class T>
void place(T* object, HelloWorld* scene, Node* container, const Vec2& position) {
    if (!object) return;
    object->scene = scene;
    object->setPosition(position);
    container->addChild(object);
}

}  // namespace

int HelloWorld::getGroupCount() {
    int r = random.range(0, 99);
    if (r < 20) return 1;
    if (r < 40) return 2;
    if (r < 63) return 3;
    if (r < 85) return 4;
    if (r < 95) return 5;
    return 6;
}

int HelloWorld::wallGap(int nextY) {
    bool wide = ConfigureReader::getInstance()->gameMode == 3;
    if (nextY > 15000) return (wide ? 200 : 150) + random.range(0, 79);
    if (nextY > 8000) return (wide ? 250 : 200) + random.range(0, 99);
    if (nextY > 2500) return (wide ? 330 : 230) + random.range(0, 119);
    return (wide ? 400 : 300) + random.range(0, 199);
}

void HelloWorld::spawnWallBlock(bool left) {
    int& nextY = left ? leftNextY : rightNextY;
    int& index = left ? leftGroupIndex : rightGroupIndex;
    int& size = left ? leftGroupSize : rightGroupSize;

    int chance = random.range(0, 99);
    bool vine = nextY > 13000 ? chance > 85 : nextY > 2500 ? chance > 90 : chance > 95;
    BlockF* block = BlockF::create(vine);
    if (block && left) block->setScaleX(-1);
    Director* director = Director::getInstance();
    float x = director->getVisibleOrigin().x + (left ? 0 : director->getVisibleSize().width);
    place(block, this, left ? leftWallLayer : rightWallLayer, Vec2(x, static_cast<float>(nextY)));

    int placed = index;
    index += 1;
    if (placed < size) {
        nextY += random.range(50, 99);
        return;
    }
    nextY += wallGap(nextY);
    index = 1;
    size = ConfigureReader::getInstance()->gameMode == 3 ? random.range(1, 3) : getGroupCount();
}

void HelloWorld::spawnMiddleObject() {
    int r = random.range(0, 99);
    Director* director = Director::getInstance();
    float centreX = director->getVisibleOrigin().x + director->getVisibleSize().width / 2;
    float y = static_cast<float>(middleNextY);
    auto inLane = [this]() { return static_cast<float>(random.range(270, 369)); };
    if (r <= 20) {
        place(BlockA::create(), this, middleLayer, Vec2(inLane(), y));
    } else if (r <= 28) {
        place(BlockB::create(), this, middleLayer, Vec2(centreX, y));
    } else if (r <= 50) {
        place(BlockE::create(), this, middleLayer, Vec2(inLane(), y));
    } else if (r <= 60) {
        place(PropA::create(), this, middleLayer, Vec2(inLane(), y));
    } else if (r <= 85) {
        place(PropB::create(), this, middleLayer, Vec2(inLane(), y));
    } else {
        place(PropC::create(), this, middleLayer, Vec2(centreX, y));
    }
    middleNextY += random.range(800, 1199);
    coinsBeforeItem = random.range(3, 5);
}

void HelloWorld::blockLogic(float) {
    int view = static_cast<int>(std::abs(getPositionY()));
    bool exploration = ConfigureReader::getInstance()->gameMode == 3;

    if (leftNextY <= view + kLookAhead) {
        if (middleNextY + getPositionY() < kFlowerWindow && coinsBeforeItem != 0) {
            float x = static_cast<float>(random.range(200, 439));
            place(BlockGold::create(), this, middleLayer, Vec2(x, static_cast<float>(middleNextY)));
            middleNextY += random.range(800, 1199);
            coinsBeforeItem = exploration ? 1 : coinsBeforeItem - 1;
            return;  // the walls catch up in the next frames
        }
        if (coinsBeforeItem == 0 && !exploration) spawnMiddleObject();
        spawnWallBlock(true);
    }
    if (rightNextY <= view + kLookAhead) spawnWallBlock(false);
}
