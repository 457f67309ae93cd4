// The trail's particles and their pool.
#include "game/Trail.h"

#include <cstdio>

#include "engine/actions/actions.h"
#include "engine/res/sprite_frame.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/scene/director.h"
#include "store/ConfigureReader.h"

using namespace engine;

namespace {

// Seven particles are alive at once (0.8 s each, one every 0.13 s); one spare.
constexpr size_t kInitialPool = 8;

}  // namespace

TrailParticle* TrailParticle::create() { return createWithInit<TrailParticle>(); }

TrailParticle::~TrailParticle() {}

bool TrailParticle::init() {
    if (!Sprite::init()) return false;
    // Registered once for the particle's life; paused while it waits in the pool.
    scheduleUpdate();
    return true;
}

void TrailParticle::prepare(const Vec2& offset) {
    motionFor(offset);
    motionFor(Vec2(-offset.x, offset.y));
}

Sequence* TrailParticle::motionFor(const Vec2& offset) {
    for (Motion& motion : motions_) {
        if (motion.offset == offset) return motion.sequence.get();
    }
    // Removing without a clean-up keeps this particle's update (and so the pool) working.
    Sequence* sequence = Sequence::create(
        Spawn::create(MoveBy::create(0.2f, offset), ScaleTo::create(0.8f, 0.1f), RotateBy::create(0.8f, 360)),
        RemoveSelf::create(false));
    motions_.push_back(Motion{offset, RefPtr<Sequence>(sequence)});
    return sequence;
}

void TrailParticle::shed(const Vec2& offset) {
    if (current_) current_->stop();  // taken off mid-flight: that flight is over
    current_ = motionFor(offset);
    current_->startWithTarget(this);
    shedAtFrame_ = Director::getInstance()->getTotalFrames();
}

void TrailParticle::update(float dt) {
    // As for an action run by the manager: nothing in the step that started it.
    if (!current_ || Director::getInstance()->getTotalFrames() == shedAtFrame_) return;
    Sequence* sequence = current_;
    sequence->step(dt);
    if (sequence->isDone()) {
        sequence->stop();
        current_ = nullptr;
        // The last member has taken the particle off its parent already; make sure of it.
        if (getParent()) removeFromParentAndCleanup(false);
    }
}

Trail::Trail(Node* layer) : layer_(layer) {}

Trail::~Trail() {}

SpriteFrame* Trail::pictureForSkin() {
    int skin = ConfigureReader::getInstance()->getRealSkin();
    if (skin != skin_) {
        char name[64];
        std::snprintf(name, sizeof name, "skinani%d_1_7.png", skin);
        picture_.reset(SpriteFrameCache::getInstance()->frameForPicture(name));
        skin_ = skin;
    }
    return picture_.get();
}

TrailParticle* Trail::freeParticle() {
    // Off the tree is free: at the end of its flight, or taken off mid-flight by someone else.
    for (RefPtr<TrailParticle>& particle : pool_) {
        if (!particle->getParent()) return particle.get();
    }
    // Only when particles live longer or are shed faster than the game does today.
    pool_.emplace_back(TrailParticle::create());
    return pool_.back().get();
}

void Trail::shed(const Vec2& birdPosition, const Vec2& offset, bool visible, float globalZ) {
    if (pool_.empty()) {
        // All at the first particle, so that the rest of the round finds them ready.
        pool_.reserve(kInitialPool);
        for (size_t i = 0; i < kInitialPool; ++i) {
            pool_.emplace_back(TrailParticle::create());
            pool_.back()->prepare(offset);
        }
    }
    TrailParticle* particle = freeParticle();
    particle->setSpriteFrame(pictureForSkin());
    particle->setScale(1);
    particle->setRotation(0);
    particle->setGlobalZOrder(globalZ);
    particle->setVisible(visible);
    particle->setAnchorPoint(Vec2(0.5f, 0.5f));
    particle->setPosition(birdPosition + Vec2(0, particle->getContentSize().height / 2 + 17));
    layer_->addChild(particle);
    particle->shed(offset);
}
