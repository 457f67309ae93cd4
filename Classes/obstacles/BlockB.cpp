// The leaf's reactions: bottom, then top, then the four sides, each with its sound and wave.
#include "obstacles/BlockB.h"

#include "engine/actions/actions.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"
#include "obstacles/ObstacleRules.h"
#include "store/ConfigureReader.h"

using namespace engine;

// Each frame the bird's deadly point is tested against the outline, and the first part touched
// decides the reaction. Bottom and top come before the sides because the outlines meet: the side
// loop's foot (2, -148.5) lies on the bottom edge, so a hit there must count as bottom.
BlockB* BlockB::create() { return createWithInit<BlockB>(); }

bool BlockB::init() {
    if (!Node::init()) return false;
    addChild(Sprite::create("leaf1.png"), 0, "block");
    scheduleUpdate();
    blockRect = Rect();
    return true;
}

bool BlockB::touches(const Segment& segment, const Vec2& point) const {
    return ConfigureReader::LineInterCircle(getPosition() + segment.from, getPosition() + segment.to, point, 40);
}

// Leaves 1 to 4 and back to 1, once, on every hit.
void BlockB::wave() {
    Animation* animation = Animation::create();
    for (const char* name : {"leaf1.png", "leaf2.png", "leaf3.png", "leaf4.png", "leaf1.png"}) {
        animation->addSpriteFrameWithFile(name);
    }
    animation->setDelayPerUnit(0.1f);
    // The list itself ends on leaf1, so nothing needs restoring after its 5 x 0.1 = 0.5 s.
    animation->setRestoreOriginalFrame(false);
    getChildByName("block")->runAction(Animate::create(animation));
}

void BlockB::update(float) {
    if (scene->isOver) {
        unscheduleAllCallbacks();
        obstacles::leaveSoon(this);
        return;
    }
    Vec2 p = obstacles::deadlyPoint(scene);
    if (obstacles::removeIfLeftBehind(this, scene)) return;
    blockRect = getChildByName("block")->getBoundingBox();
    // The top corners lie about 156 from the leaf's position and touch 40 further out, so this
    // cut-off loses no hit only while the picture is at least 100 high.
    if (p.distance(getPosition()) > 96 + blockRect.size.height) return;

    if (touches(kBottom, p)) {
        obstacles::playEffect("collision.mp3");
        wave();
        // Set rather than added, so contact lasting several frames does not build up speed.
        scene->speedY = -600;
        return;
    }
    if (touches(kTop, p)) {
        obstacles::playEffect("collision.mp3");
        scene->speedY = 850;
        wave();
        return;
    }
    for (const Segment& side : kSides) {
        if (!touches(side, p)) continue;
        scene->changeDirBlock();
        wave();
        // Deaf for half a second, so the bounced bird can get away.
        unscheduleAllCallbacks();
        runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this]() { scheduleUpdate(); })));
        return;
    }
}
