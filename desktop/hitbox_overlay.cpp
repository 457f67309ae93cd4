// The hitbox overlay: the bird's deadly-contact point and its 32-point circle, its pickup point,
// every outline segment of the leaves and wall pieces, the bees' 80-point discs, the flowers' and
// pickups' collect discs and the pens' boxes, in thin lines over the game layer.
#include "desktop/hitbox_overlay.h"

#include "engine/scene/director.h"
#include "engine/scene/line_node.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/sched/scheduler.h"
#include "game/HelloWorld.h"
#include "obstacles/BlockA.h"
#include "obstacles/BlockB.h"
#include "obstacles/BlockE.h"
#include "obstacles/BlockF.h"
#include "obstacles/BlockGold.h"
#include "obstacles/ObstacleRules.h"
#include "obstacles/PropA.h"
#include "obstacles/PropB.h"
#include "obstacles/PropC.h"

using engine::Color4B;
using engine::Node;
using engine::Vec2;

namespace runner {
namespace {

const Color4B kDeadly(255, 40, 40, 255);
const Color4B kBounce(255, 220, 0, 255);
const Color4B kCatch(0, 220, 255, 255);
const Color4B kCollect(40, 230, 80, 255);
const Color4B kBird(255, 0, 255, 255);

class HitboxOverlay : public engine::LineNode {
public:
    static HitboxOverlay* create() { return engine::createWithInit<HitboxOverlay>(); }

    // Rebuilt just before drawing, after every update of the frame, from what the objects test.
    void draw(engine::DrawContext& context, const engine::AffineTransform& nodeToWorld) override {
        clear();
        if (auto* game = dynamic_cast<HelloWorld*>(getParent())) {
            for (Node* container : {game->leftWallLayer, game->rightWallLayer, game->middleLayer}) {
                if (!container || !container->isVisible()) continue;
                for (Node* object : container->getChildren()) addObject(container, object);
            }
            if (game->bird && game->bird->isVisible()) addBird(game);
        }
        LineNode::draw(context, nodeToWorld);
    }

private:
    void addBird(HelloWorld* game) {
        Vec2 deadly = obstacles::deadlyPoint(game);
        addCircle(deadly, 32, kBird);
        addSegment(deadly - Vec2(6, 0), deadly + Vec2(6, 0), kBird);
        addSegment(deadly - Vec2(0, 6), deadly + Vec2(0, 6), kBird);
        Vec2 pickup = obstacles::pickupPoint(game);
        addSegment(pickup - Vec2(8, 8), pickup + Vec2(8, 8), kCollect);
        addSegment(pickup - Vec2(8, -8), pickup + Vec2(8, -8), kCollect);
    }

    void addObject(Node* container, Node* object) {
        Vec2 at = container->getPosition() + object->getPosition();
        if (dynamic_cast<BlockA*>(object)) {
            addCircle(at, BlockA::kDeadlyReach, kDeadly, 80);
        } else if (dynamic_cast<BlockB*>(object)) {
            addSegment(at + BlockB::kBottom.from, at + BlockB::kBottom.to, kBounce);
            addSegment(at + BlockB::kTop.from, at + BlockB::kTop.to, kBounce);
            for (const BlockB::Segment& side : BlockB::kSides) addSegment(at + side.from, at + side.to, kBounce);
        } else if (auto* pen = dynamic_cast<BlockE*>(object)) {
            engine::Rect box = pen->blockRect;
            if (box == engine::Rect()) {  // not updated yet: the box it will take
                box = pen->getChildByName("block")->getBoundingBox();
                box.origin += at;
            }
            addRect(box, kCatch);
        } else if (auto* piece = dynamic_cast<BlockF*>(object)) {
            BlockF::Segment outline[4];
            int count = piece->deadlyOutline(outline);
            for (int i = 0; i < count; ++i) addSegment(outline[i].from, outline[i].to, kDeadly);
        } else if (auto* flower = dynamic_cast<BlockGold*>(object)) {
            if (flower->getChildByName("block")) addCircle(at, BlockGold::kCollectReach, kCollect, 64);
        } else if (dynamic_cast<PropA*>(object) || dynamic_cast<PropB*>(object) || dynamic_cast<PropC*>(object)) {
            if (object->getChildByName("block") && object->getChildByName("block")->isVisible()) {
                addCircle(at, obstacles::kPickupReach, kCollect, 80);
            }
        }
    }
};

// Puts an overlay into the running game layer when it has none (a new scene after each death).
void attach(float) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    Node* game = scene ? scene->getChildByName("Hello") : nullptr;
    if (!game || game->getChildByName("hitboxes")) return;
    HitboxOverlay* overlay = HitboxOverlay::create();
    overlay->setGlobalZOrder(10000);
    game->addChild(overlay, 10000, "hitboxes");
}

int attachKey = 0;

}  // namespace

void enableHitboxes() { engine::Director::getInstance()->getScheduler()->scheduleUpdate(&attachKey, 0, false, attach); }

}  // namespace runner
