// The draw pass: commands in drawing order with global z counted, world-space sprite quads (trim,
// atlas rotation, flips, colour and opacity), clipping groups, and the batching count.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/log.h"
#include "engine/base/ref_ptr.h"
#include "engine/render/command_list.h"
#include "engine/render/null_renderer.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"
#include "engine/scene/scene_test_env.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::LayerColor;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::Vec2;
using engine::render::CommandList;
using engine::render::CommandType;

// Each test colours its quads by a distinct red value; this spells the drawing order.
std::string redOrder(const CommandList& list) {
    std::string out;
    for (const auto& command : list.commands) {
        switch (command.type) {
            case CommandType::Quad:
                out += std::to_string(command.quad.v[0].r) + " ";
                break;
            case CommandType::StencilBegin:
                out += command.stencil.inverted ? "[! " : "[ ";
                break;
            case CommandType::StencilContentBegin:
                out += "| ";
                break;
            case CommandType::StencilEnd:
                out += "] ";
                break;
        }
    }
    return out;
}

LayerColor* box(uint8_t red, float size = 10) { return LayerColor::create(Color4B(red, 0, 0, 255), size, size); }

class DrawPass : public scene_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    const CommandList& draw() {
        director()->buildCommandList(list);
        return list;
    }
    engine::Scene* scene = nullptr;
    CommandList list;
};

TEST_F(DrawPass, FollowsTheTreeThenGlobalZWithStableTies) {
    LayerColor* a = box(1);
    LayerColor* b = box(2);
    LayerColor* c = box(3);
    LayerColor* d = box(4);
    scene->addChild(a, 0);
    scene->addChild(b, 1);
    a->addChild(c, -1);  // before its parent
    a->addChild(d, 0);
    EXPECT_EQ(redOrder(draw()), "3 1 4 2 ");

    a->setGlobalZOrder(5);  // a alone moves to the end; its children stay at 0
    EXPECT_EQ(redOrder(draw()), "3 4 2 1 ");
    c->setGlobalZOrder(5);  // ties at 5 keep the tree order
    d->setGlobalZOrder(-1);
    EXPECT_EQ(redOrder(draw()), "4 2 3 1 ");
}

TEST_F(DrawPass, InvisibleSubtreesDrawNothing) {
    LayerColor* a = box(1);
    a->addChild(box(2));
    scene->addChild(a);
    scene->addChild(box(3));
    a->setVisible(false);
    EXPECT_EQ(redOrder(draw()), "3 ");
}

TEST_F(DrawPass, QuadsAreInWorldSpaceWithDisplayedOpacity) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    parent->setOpacity(128);
    parent->setCascadeOpacityEnabled(true);
    LayerColor* layer = LayerColor::create(Color4B(10, 20, 30, 255), 30, 40);
    layer->setPosition(5, 5);
    layer->setOpacity(128);
    parent->addChild(layer);
    scene->addChild(parent);

    ASSERT_EQ(draw().size(), 1u);
    const auto& v = list.commands[0].quad.v;
    EXPECT_EQ(Vec2(v[0].x, v[0].y), Vec2(110, 210));  // bottom-left
    EXPECT_EQ(Vec2(v[1].x, v[1].y), Vec2(170, 210));  // bottom-right
    EXPECT_EQ(Vec2(v[2].x, v[2].y), Vec2(110, 290));  // top-left
    EXPECT_EQ(Vec2(v[3].x, v[3].y), Vec2(170, 290));  // top-right
    EXPECT_EQ(v[0].a, 64);
    EXPECT_EQ(v[3].g, 20);
}

class SpriteQuads : public DrawPass {
protected:
    // A 64 x 32 atlas with a 10 x 6 picture trimmed out of an original 20 x 10, its centre offset
    // by (2, -1).
    SpriteFrame* trimmedFrame(bool rotated) {
        texture = scene_test::makeTexture(64, 32);
        return SpriteFrame::create(texture, Rect(8, 4, 10, 6), rotated, Vec2(2, -1), Size(20, 10));
    }
    const engine::render::QuadCommand& onlyQuad() {
        draw();
        EXPECT_EQ(list.size(), 1u);
        return list.commands[0].quad;
    }
    engine::Texture2D* texture = nullptr;
};

TEST_F(SpriteQuads, TrimmedFramePlacesItsQuadByTheOffset) {
    Sprite* sprite = Sprite::createWithSpriteFrame(trimmedFrame(false));
    EXPECT_EQ(sprite->getContentSize(), Size(20, 10));
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(100, 100);
    sprite->setColor(Color3B(200, 100, 50));
    sprite->setOpacity(77);
    scene->addChild(sprite);

    const auto& quad = onlyQuad();
    EXPECT_EQ(quad.texture, texture);
    // Trim origin: (20 - 10) / 2 + 2 = 7, (10 - 6) / 2 - 1 = 1.
    EXPECT_EQ(Vec2(quad.v[0].x, quad.v[0].y), Vec2(107, 101));
    EXPECT_EQ(Vec2(quad.v[3].x, quad.v[3].y), Vec2(117, 107));
    EXPECT_FLOAT_EQ(quad.v[0].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(quad.v[0].v, 10.0f / 32);  // bottom row of the region
    EXPECT_FLOAT_EQ(quad.v[3].u, 18.0f / 64);
    EXPECT_FLOAT_EQ(quad.v[3].v, 4.0f / 32);
    EXPECT_EQ(quad.v[1].r, 200);
    EXPECT_EQ(quad.v[1].b, 50);
    EXPECT_EQ(quad.v[2].a, 77);
}

TEST_F(SpriteQuads, FlippingMirrorsTheTrimAndTheTextureCoordinates) {
    Sprite* sprite = Sprite::createWithSpriteFrame(trimmedFrame(false));
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setFlippedX(true);
    scene->addChild(sprite);
    const auto& quad = onlyQuad();
    // Mirrored inside the 20-wide box: x from 20 - 7 - 10 = 3 to 13; the right corner shows u = 8.
    EXPECT_EQ(quad.v[0].x, 3);
    EXPECT_EQ(quad.v[1].x, 13);
    EXPECT_FLOAT_EQ(quad.v[0].u, 18.0f / 64);
    EXPECT_FLOAT_EQ(quad.v[1].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(quad.v[0].v, quad.v[1].v);
}

TEST_F(SpriteQuads, RotatedAtlasEntriesTurnTheirTextureCoordinates) {
    Sprite* sprite = Sprite::createWithSpriteFrame(trimmedFrame(true));
    sprite->setAnchorPoint(Vec2(0, 0));
    scene->addChild(sprite);
    const auto& quad = onlyQuad();
    // The region is 6 wide and 10 high in the atlas; the picture's bottom-left is its top-left.
    EXPECT_EQ(Vec2(quad.v[3].x - quad.v[0].x, quad.v[3].y - quad.v[0].y), Vec2(10, 6));
    EXPECT_FLOAT_EQ(quad.v[0].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(quad.v[0].v, 4.0f / 32);
    EXPECT_FLOAT_EQ(quad.v[3].u, 14.0f / 64);
    EXPECT_FLOAT_EQ(quad.v[3].v, 14.0f / 32);
}

TEST_F(SpriteQuads, AMissingPictureGivesAnEmptySpriteThatDrawsNothing) {
    engine::setLogToStderr(false);
    Sprite* sprite = Sprite::create("no_such_picture.png");
    engine::setLogToStderr(true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(0, 0));
    scene->addChild(sprite);
    EXPECT_TRUE(draw().empty());
}

class Clipping : public DrawPass {};

TEST_F(Clipping, WrapsTheStencilAndTheContentInOneGroup) {
    auto* clip = engine::ClippingNode::create(box(9));
    clip->setInverted(true);
    clip->setAlphaThreshold(0.05f);
    clip->addChild(box(2));
    scene->addChild(box(1));
    scene->addChild(clip);
    scene->addChild(box(3));
    EXPECT_EQ(redOrder(draw()), "1 [! 9 | 2 ] 3 ");
    EXPECT_FLOAT_EQ(list.commands[1].stencil.alphaThreshold, 0.05f);
}

TEST_F(Clipping, TheGroupMovesAsOneWithTheClippingNodesGlobalZ) {
    auto* clip = engine::ClippingNode::create(box(9));
    LayerColor* lifted = box(2);
    lifted->setGlobalZOrder(-3);  // inside a group the group's z wins
    clip->addChild(lifted);
    clip->setGlobalZOrder(1);
    scene->addChild(clip);
    scene->addChild(box(3));
    EXPECT_EQ(redOrder(draw()), "3 [ 9 | 2 ] ");
}

TEST_F(Clipping, TheStencilFollowsTheClippingNodesTransform) {
    LayerColor* stencil = box(9);
    stencil->setPosition(5, 0);
    auto* clip = engine::ClippingNode::create(stencil);
    clip->setPosition(100, 0);
    scene->addChild(clip);
    draw();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.commands[1].quad.v[0].x, 105);
    clip->setPosition(200, 0);
    draw();
    EXPECT_EQ(list.commands[1].quad.v[0].x, 205);
    clip->setScale(2);  // a turn or a scale, not only a move
    draw();
    EXPECT_EQ(list.commands[1].quad.v[0].x, 210);
    EXPECT_EQ(list.commands[1].quad.v[1].x, 230);
}

TEST_F(Clipping, WithoutAStencilOnlyTheInvertedModeShowsItsContent) {
    auto* clip = engine::ClippingNode::create();
    clip->addChild(box(2));
    scene->addChild(clip);
    EXPECT_EQ(redOrder(draw()), "");
    clip->setInverted(true);
    EXPECT_EQ(redOrder(draw()), "2 ");
}

TEST(DrawCalls, ANewCallStartsWhenTextureBlendOrStencilStateChanges) {
    engine::RefPtr<engine::Texture2D> textureA(scene_test::makeTexture(1, 1)), textureB(scene_test::makeTexture(1, 1));
    engine::AutoreleasePool::getInstance().clear();  // the holders own them; no frame drains the pool here
    engine::Texture2D& a = *textureA;
    engine::Texture2D& b = *textureB;
    CommandList list;
    auto quad = [&](engine::Texture2D* texture, engine::BlendFunc blend = {}) {
        list.addQuad(0).texture = texture;
        list.commands.back().quad.blend = blend;
    };
    quad(&a);
    quad(&a);
    quad(&b);
    quad(&b, engine::BlendFunc::additive());
    quad(&a);
    list.addStencilBegin(0, false, 1);
    quad(&a);
    list.addStencilContentBegin(0);
    quad(&a);
    quad(&a);
    list.addStencilEnd(0);
    quad(&a);

    engine::render::NullRenderer renderer;
    renderer.render(list, Vec2(), Size(640, 1136), Color4B());
    engine::render::DrawStats stats = renderer.stats();
    EXPECT_EQ(stats.quads, 9u);
    EXPECT_EQ(stats.drawCalls, 7u);  // aa, b, b+, a, then [a, aa] and a around the stencil steps
    EXPECT_EQ(stats.stencilGroups, 1u);
}

// A coloured box whose draw() takes itself and a sibling out of the tree, as a node that expires
// while it is drawn might.
class ExpiringBox : public LayerColor {
public:
    static ExpiringBox* create(uint8_t red, Node* sibling, bool* destroyed) {
        auto* box = new ExpiringBox();
        box->initWithColor(Color4B(red, 0, 0, 255), 10, 10);
        box->sibling_ = sibling;
        box->destroyed_ = destroyed;
        box->autorelease();
        return box;
    }
    ~ExpiringBox() override { *destroyed_ = true; }
    void draw(engine::DrawContext& context, const engine::AffineTransform& nodeToWorld) override {
        if (sibling_) sibling_->removeFromParent();
        sibling_ = nullptr;
        removeFromParent();
        LayerColor::draw(context, nodeToWorld);
    }

private:
    Node* sibling_ = nullptr;
    bool* destroyed_ = nullptr;
};

TEST_F(DrawPass, ANodeRemovingItselfAndASiblingWhileDrawnEndsThePassSafely) {
    bool gone = false;
    LayerColor* later = box(3);
    scene->addChild(box(1));
    scene->addChild(ExpiringBox::create(2, later, &gone));
    scene->addChild(later);
    scene->addChild(box(4));
    engine::AutoreleasePool::getInstance().clear();  // the scene holds the only references
    EXPECT_EQ(redOrder(draw()), "1 2 4 ");
    EXPECT_TRUE(gone);
    EXPECT_EQ(scene->getChildrenCount(), 2);
    EXPECT_EQ(redOrder(draw()), "1 4 ");
}

}  // namespace

namespace {

// A coloured box whose first draw() adds a sibling and moves itself behind the others: the
// pass under way keeps the order it began with, the next one shows both changes.
class ReorderingBox : public LayerColor {
public:
    static ReorderingBox* create(uint8_t red, Node* added) {
        auto* box = new ReorderingBox();
        box->initWithColor(Color4B(red, 0, 0, 255), 10, 10);
        box->added_ = added;
        added->retain();
        box->autorelease();
        return box;
    }
    ~ReorderingBox() override {
        if (added_) added_->release();
    }
    void draw(engine::DrawContext& context, const engine::AffineTransform& nodeToWorld) override {
        if (added_) {
            getParent()->addChild(added_);
            added_->release();
            added_ = nullptr;
            setLocalZOrder(1);
        }
        LayerColor::draw(context, nodeToWorld);
    }

private:
    Node* added_ = nullptr;
};

TEST_F(DrawPass, ANodeAddingASiblingAndReorderingWhileDrawnChangesTheNextPassOnly) {
    scene->addChild(box(1));
    scene->addChild(ReorderingBox::create(2, box(5)));
    scene->addChild(box(3));
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(redOrder(draw()), "1 2 3 ");
    EXPECT_EQ(redOrder(draw()), "1 3 5 2 ");
}

}  // namespace
