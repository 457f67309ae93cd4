// The bird's trail: a small sprite shed every 0.13 s that drifts sideways, shrinks and turns once
// over 0.8 s. Particles and their actions come from a pool, so a running round allocates nothing.
#pragma once

#include <vector>

#include "engine/base/ref_ptr.h"
#include "engine/scene/sprite.h"

namespace engine {
class Sequence;
class SpriteFrame;
}  // namespace engine

// One pooled particle. It steps its own action from its update, with the action manager's timing
// (the first step in the step after it was shed), and leaves its parent without a clean-up at the
// end, which keeps its update registered for the next use.
class TrailParticle : public engine::Sprite {
public:
    static TrailParticle* create();
    ~TrailParticle() override;
    bool init() override;
    // Builds the motions towards `offset` and its mirror image, once.
    void prepare(const engine::Vec2& offset);
    // Starts the drift by `offset` on the particle, already placed and added to its parent.
    void shed(const engine::Vec2& offset);
    void update(float dt) override;

private:
    engine::Sequence* motionFor(const engine::Vec2& offset);

    // The motion towards each side the bird can face, built once.
    struct Motion {
        engine::Vec2 offset;
        engine::RefPtr<engine::Sequence> sequence;
    };
    std::vector<Motion> motions_;
    engine::Sequence* current_ = nullptr;
    uint64_t shedAtFrame_ = 0;

protected:
    TrailParticle() = default;
    ENGINE_CREATED_WITH_INIT;
};

class Trail {
public:
    // Particles are added to `layer` as its last children, the way a new node is.
    explicit Trail(engine::Node* layer);
    ~Trail();
    Trail(const Trail&) = delete;
    Trail& operator=(const Trail&) = delete;

    // Sheds one particle of the current skin's trail picture above `birdPosition`.
    void shed(const engine::Vec2& birdPosition, const engine::Vec2& offset, bool visible, float globalZ);
    size_t poolSize() const { return pool_.size(); }

private:
    TrailParticle* freeParticle();
    engine::SpriteFrame* pictureForSkin();

    engine::Node* layer_;
    std::vector<engine::RefPtr<TrailParticle>> pool_;
    int skin_ = -1;
    engine::RefPtr<engine::SpriteFrame> picture_;
};
