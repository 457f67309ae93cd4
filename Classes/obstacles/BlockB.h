// The leaf: stands upright in the middle of the shaft and deflects the bird. Its top sends the bird
// up, its bottom pushes it down, its sides send it back to the wall it came from.
#pragma once

#include "engine/scene/node.h"

class HelloWorld;

class BlockB : public engine::Node {
public:
    static BlockB* create();
    bool init() override;
    void update(float dt) override;

    HelloWorld* scene = nullptr;
    engine::Rect blockRect;  // box of "block" in the leaf's own space, every frame

    // The outline, from the leaf's position; the sides form a closed loop through tip, bulges and foot.
    struct Segment {
        engine::Vec2 from, to;
    };
    static constexpr Segment kBottom{{-26, -148.5f}, {26, -148.5f}};
    static constexpr Segment kTop{{-26, 153.5f}, {26, 153.5f}};
    static constexpr Segment kSides[4] = {{{4, 150.5f}, {-15, -39.5f}},
                                          {{-15, -39.5f}, {2, -148.5f}},
                                          {{2, -148.5f}, {26, -34.5f}},
                                          {{26, -34.5f}, {4, 150.5f}}};

private:
    bool touches(const Segment& segment, const engine::Vec2& point) const;
    void wave();
};
