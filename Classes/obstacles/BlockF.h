// A wall piece: a static spike, or a vine that reaches 80 points into the shaft when the bird comes
// near and pulls back when it has passed. Left-wall pieces are mirrored (x scale -1), and so are
// their outlines.
#pragma once

#include "engine/scene/node.h"

class HelloWorld;

class BlockF : public engine::Node {
public:
    static BlockF* create(bool vine);
    virtual bool init(bool vine);
    void update(float dt) override;

    HelloWorld* scene = nullptr;
    bool isVine = false;

    struct Segment {
        engine::Vec2 from, to;
    };
    // One outline per vine frame, told apart by the frame's height; offsets from the frame's centre,
    // right-wall orientation.
    struct VineOutline {
        float height;
        int count;
        Segment segments[4];
    };
    static const VineOutline kVineOutlines[6];
    // The spike's two free edges, from its wall-side corners to its tip.
    static constexpr Segment kSpikeEdges[2] = {{{28, 36}, {-32, 4}}, {{28, -38}, {-32, 4}}};
    static constexpr float kVineCentreX = 36.25f;
    static constexpr float kReach = 80;  // how far a vine reaches out
    static constexpr float kNear = 200;  // closer than this: reach out
    static constexpr float kGone = 300;  // farther than this: pull back

    // The outline of the vine frame of this height, or null for a frame with none.
    static const VineOutline* outlineForHeight(float height);
    // The segments tested against the bird this frame, in world space, in test order; returns how
    // many (0 for a vine frame with no outline).
    int deadlyOutline(Segment (&out)[4]) const;

private:
    bool init() override { return init(false); }
    engine::Vec2 worldBase() const;
    void reachOut(const engine::Vec2& deadly);
};
