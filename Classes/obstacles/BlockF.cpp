// Spikes and vines: the deadly outline for the frame shown, mirrored with the piece, and the vine's
// reach towards a passing bird.
#include "obstacles/BlockF.h"

#include <cmath>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "game/FrameAnimation.h"
#include "game/HelloWorld.h"
#include "obstacles/ObstacleRules.h"
#include "store/ConfigureReader.h"

using namespace engine;

const BlockF::VineOutline BlockF::kVineOutlines[6] = {
    {72, 3, {{{-72.5f, 3}, {-16.5f, 36}}, {{72.5f, 17}, {-16.5f, 36}}, {{-72.5f, 3}, {72.5f, -26}}, {}}},
    {60, 3, {{{-72, 8}, {-36, 30}}, {{72, 24}, {-36, 30}}, {{-72, 8}, {72, -23}}, {}}},
    {64, 4, {{{-76, 21}, {-17, 11}}, {{76, 20}, {-17, 21}}, {{-76, 21}, {-25, -16}}, {{76, -24}, {-25, -16}}}},
    {66, 4, {{{-76, 6}, {5, 23}}, {{5, 23}, {76, 21}}, {{-76, 6}, {-42, -19}}, {{-42, -19}, {76, -21}}}},
    {63, 4, {{{-76, 0}, {6, 16}}, {{6, 16}, {76, 19}}, {{-76, 0}, {-15, -18}}, {{-15, -18}, {76, -16}}}},
    {67, 4, {{{-76, -17}, {-22, 19}}, {{-22, 19}, {76, 21}}, {{-76, -17}, {-9, -9}}, {{-9, -9}, {76, -26}}}},
};

const BlockF::VineOutline* BlockF::outlineForHeight(float height) {
    for (const VineOutline& outline : kVineOutlines) {
        if (outline.height == height) return &outline;
    }
    return nullptr;
}

BlockF* BlockF::create(bool vine) { return createWithInit<BlockF>(vine); }

bool BlockF::init(bool vine) {
    if (!Node::init()) return false;
    if (ConfigureReader::getInstance()->gameMode == 3) vine = false;  // exploration has spikes only
    Sprite* piece = Sprite::create(vine ? "tengman_1.png" : "block.png");
    addChild(piece, 0, "block");
    isVine = vine;
    if (vine) {
        piece->setPosition(Vec2(kVineCentreX, 0));
        piece->runAction(
            RepeatForever::create(Animate::create(animationFromPattern("tengman_%d.png", 6, 0.1f, false))));
    }
    scheduleUpdate();
    return true;
}

Vec2 BlockF::worldBase() const { return getParent()->getPosition() + getPosition(); }

int BlockF::deadlyOutline(Segment (&out)[4]) const {
    float s = getScaleX();
    auto place = [s](const Vec2& base, const Segment& segment) {
        return Segment{base + Vec2(s * segment.from.x, segment.from.y), base + Vec2(s * segment.to.x, segment.to.y)};
    };
    Vec2 w = worldBase();
    if (!isVine) {
        out[0] = place(w, kSpikeEdges[0]);
        out[1] = place(w, kSpikeEdges[1]);
        return 2;
    }
    // The frame shown is told by its height.
    const VineOutline* outline = outlineForHeight(getChildByName("block")->getBoundingBox().size.height);
    if (!outline) return 0;
    Vec2 centre = w + Vec2(s * kVineCentreX, 0);
    for (int i = 0; i < outline->count; ++i) out[i] = place(centre, outline->segments[i]);
    return outline->count;
}

void BlockF::update(float) {
    float s = getScaleX();
    if (scene->isOver) {
        unscheduleAllCallbacks();
        runAction(Sequence::create(DelayTime::create(0.5f), MoveBy::create(0.5f, Vec2(s < 0 ? -280.0f : 280.0f, 0))));
        return;
    }
    Vec2 p = obstacles::deadlyPoint(scene);
    if (obstacles::removeIfLeftBehind(this, scene)) return;

    Segment outline[4];
    int count = deadlyOutline(outline);
    for (int i = 0; i < count; ++i) {
        if (ConfigureReader::LineInterCircle(outline[i].from, outline[i].to, p, 40)) {
            scene->onFail(this, isVine ? DeathCause::Vine : DeathCause::Spike);
            return;
        }
    }
    if (!isVine) return;  // spikes never move
    reachOut(p);
}

namespace {
// Resting places are compared with a hundredth of a point to spare: with a fractional visible origin
// a move out and back need not land on the same float, and a vine must not stay stuck out.
bool restsAt(float x, float place) { return std::fabs(x - place) < 0.01f; }
}  // namespace

// Rests at the wall or 80 points out; moves only between those two, one move at a time.
void BlockF::reachOut(const Vec2& deadly) {
    Director* director = Director::getInstance();
    float left = director->getVisibleOrigin().x;
    float right = left + director->getVisibleSize().width;
    float x = getPositionX();
    bool idle = getNumberOfRunningActions() == 0;
    float d = deadly.distance(getPosition());
    if (d < kNear) {
        if (restsAt(x, left) && idle) {
            obstacles::playEffect("dynamic.mp3");
            runAction(MoveBy::create(0.3f, Vec2(kReach, 0)));
        } else if (restsAt(x, right) && idle) {
            obstacles::playEffect("dynamic.mp3");
            runAction(MoveBy::create(0.3f, Vec2(-kReach, 0)));
        }
    } else if (d > kGone) {
        if (restsAt(x, left + kReach) && idle) {
            runAction(MoveBy::create(0.3f, Vec2(-kReach, 0)));
        } else if (restsAt(x, right - kReach) && idle) {
            runAction(MoveBy::create(0.3f, Vec2(kReach, 0)));
        }
    }
}
