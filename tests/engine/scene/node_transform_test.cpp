// Node transforms: anchors, mirroring scales, clockwise rotation, skew, bounding boxes, world
// conversions and the cached transform's invalidation.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/node.h"
#include "scene_test_env.h"

namespace {

using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

// The tolerance is absolute, 1e-3, because rotations go through floating-point sines and cosines:
// a quarter turn can leave a tiny residue where the exact answer is 0.
void expectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
}

void expectVecNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

// One row of the table: what the setters receive and the box that must come out. The text in
// `what` also becomes the test's name, so rows must still differ once their punctuation is
// replaced.
struct BoxCase {
    const char* what;
    Vec2 position, anchor;
    float scaleX, scaleY, rotation, skewX, skewY;
    bool ignoreAnchor;
    Rect expected;
};

class BoundingBox : public scene_test::EngineTest, public ::testing::WithParamInterface<BoxCase> {};

// The content size is 100 x 50 in every case. For a scale of 2 x 3 about the middle anchor, the
// anchor's offset (50, 25) grows to (100, 75), so the box starts at (200 - 100, 300 - 75) = (100,
// 225) and measures 200 x 150.
TEST_P(BoundingBox, IsTheContentRectInTheParentsSpace) {
    const BoxCase& c = GetParam();
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setPosition(c.position);
    node->setAnchorPoint(c.anchor);
    node->setScale(c.scaleX, c.scaleY);
    node->setRotation(c.rotation);
    node->setSkewX(c.skewX);
    node->setSkewY(c.skewY);
    node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
    expectRectNear(node->getBoundingBox(), c.expected);
}

// A quarter turn about the middle swaps the half sizes (50, 25) into (25, 50), so the box of a
// node at (200, 300) starts at (175, 250). A skew of 45 degrees shifts a point by its other
// coordinate times tan 45 = 1: the top edge at y = 50 moves 50 to the right, and the width grows
// from 100 to 150. In the last row the anchor stays at (50, 25), and doubling about it puts the
// origin at (50 - 100, 25 - 50) = (-50, -25).
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundingBox,
    ::testing::Values(
        BoxCase{"anchor bottom-left", {10, 20}, {0, 0}, 1, 1, 0, 0, 0, false, {10, 20, 100, 50}},
        BoxCase{"anchor middle", {200, 300}, {0.5f, 0.5f}, 1, 1, 0, 0, 0, false, {150, 275, 100, 50}},
        BoxCase{"anchor top-right", {200, 300}, {1, 1}, 1, 1, 0, 0, 0, false, {100, 250, 100, 50}},
        BoxCase{"scale about the anchor", {200, 300}, {0.5f, 0.5f}, 2, 3, 0, 0, 0, false, {100, 225, 200, 150}},
        BoxCase{
            "negative x scale mirrors about the anchor", {10, 20}, {0, 0}, -1, 1, 0, 0, 0, false, {-90, 20, 100, 50}},
        BoxCase{"negative y scale with a middle anchor keeps the box",
                {200, 300},
                {0.5f, 0.5f},
                1,
                -1,
                0,
                0,
                0,
                false,
                {150, 275, 100, 50}},
        BoxCase{"rotation 90 turns clockwise", {0, 0}, {0, 0}, 1, 1, 90, 0, 0, false, {0, -100, 50, 100}},
        BoxCase{"rotation -90 turns counter-clockwise", {0, 0}, {0, 0}, 1, 1, -90, 0, 0, false, {-50, 0, 50, 100}},
        BoxCase{"rotation about a middle anchor", {200, 300}, {0.5f, 0.5f}, 1, 1, 90, 0, 0, false, {175, 250, 50, 100}},
        BoxCase{"skew x leans the top to the right", {0, 0}, {0, 0}, 1, 1, 0, 45, 0, false, {0, 0, 150, 50}},
        BoxCase{"skew y lifts the right side", {0, 0}, {0, 0}, 1, 1, 0, 0, 45, false, {0, 0, 100, 150}},
        BoxCase{"ignored anchor puts the origin at the position",
                {10, 20},
                {0.5f, 0.5f},
                1,
                1,
                0,
                0,
                0,
                true,
                {10, 20, 100, 50}},
        BoxCase{"ignored anchor still scales about the anchor",
                {0, 0},
                {0.5f, 0.5f},
                2,
                2,
                0,
                0,
                0,
                true,
                {-50, -25, 200, 100}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) {
        std::string name = info.param.what;
        // gtest wants letters, digits and underscores in a test name, so "anchor bottom-left"
        // becomes "anchor_bottom_left". The cast is needed because isalnum is undefined for a
        // negative char.
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

class NodeTransform : public scene_test::EngineTest {};

TEST_F(NodeTransform, PositiveRotationMovesTheRightHandPointDown) {
    Node* node = Node::create();
    node->setRotation(90);
    expectVecNear(node->convertToWorldSpace(Vec2(10, 0)), Vec2(0, -10));
    expectVecNear(node->convertToWorldSpace(Vec2(0, 10)), Vec2(10, 0));
}

TEST_F(NodeTransform, WorldConversionComposesTheAncestors) {
    Node* root = Node::create();
    root->setPosition(100, 100);
    root->setScale(2);
    Node* child = Node::create();
    child->setPosition(10, 0);
    child->setRotation(90);
    root->addChild(child);

    // Child (0, 5) -> rotated to (5, 0) -> +(10, 0) -> scaled (30, 0) -> +(100, 100).
    expectVecNear(child->convertToWorldSpace(Vec2(0, 5)), Vec2(130, 100));
    expectVecNear(child->convertToNodeSpace(Vec2(130, 100)), Vec2(0, 5));
}

// One negative scale flips the parent's handedness, and the skew makes its axes oblique, so
// undoing the transform takes a full matrix inverse rather than a reversed rotation. Both scales
// must stay non-zero for that inverse to exist.
TEST_F(NodeTransform, RoundTripsThroughMirroredSkewedParents) {
    Node* root = Node::create();
    root->setPosition(37, -12);
    root->setScale(-1.5f, 0.75f);
    root->setSkewX(20);
    Node* child = Node::create();
    child->setContentSize(Size(40, 30));
    child->setAnchorPoint(Vec2(0.3f, 0.8f));
    child->setPosition(5, 9);
    child->setRotation(-33);
    root->addChild(child);

    for (Vec2 p : {Vec2(0, 0), Vec2(123, -45), Vec2(-7.5f, 300)}) {
        expectVecNear(child->convertToWorldSpace(child->convertToNodeSpace(p)), p);
    }
}

TEST_F(NodeTransform, MovingAnAncestorInvalidatesCachedWorldTransforms) {
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    leaf->setPosition(1, 1);
    expectVecNear(leaf->convertToWorldSpace(Vec2()), Vec2(1, 1));  // caches every level

    // The leaf itself is not touched here, so a transform cached by the previous conversion would
    // still answer (1, 1).
    root->setPosition(100, 0);
    expectVecNear(leaf->convertToWorldSpace(Vec2()), Vec2(101, 1));
    // The scale applies to the leaf's position inside middle: (1, 1) becomes (2, 2), and root adds
    // (100, 0).
    middle->setScale(2);
    expectVecNear(leaf->convertToWorldSpace(Vec2()), Vec2(102, 2));
    // Re-parenting changes the world too.
    leaf->retain();
    // The leaf leaves middle and its scale of 2 behind, so under root it lands at (1, 1) + (100,
    // 0).
    leaf->removeFromParentAndCleanup(false);
    root->addChild(leaf);
    leaf->release();
    expectVecNear(leaf->convertToWorldSpace(Vec2()), Vec2(101, 1));
}

TEST_F(NodeTransform, ContentSizeChangeMovesAnAnchoredNode) {
    Node* node = Node::create();
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(50, 50);
    node->setContentSize(Size(20, 20));
    expectRectNear(node->getBoundingBox(), Rect(40, 40, 20, 20));
    // The anchor is a fraction of the size, so its offset must be worked out anew: half of 40 x 10
    // is (20, 5), which moves the origin from (40, 40) to (50 - 20, 50 - 5) = (30, 45).
    node->setContentSize(Size(40, 10));
    expectRectNear(node->getBoundingBox(), Rect(30, 45, 40, 10));
}

}  // namespace
