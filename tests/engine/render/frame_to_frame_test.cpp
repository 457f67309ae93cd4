// What the draw pass keeps from one frame to the next (world transforms, translation-only updates,
// each sprite's vertices with their colour and texture coordinates) must always match the tree as
// it is now. A seeded run of changes, drawn every frame through a stream and through the command
// list in turn, is checked against transforms and looks worked out afresh from the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "engine/render/command_list.h"
#include "engine/render/renderer.h"
#include "engine/res/sprite_frame.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"
#include "engine/scene/scene_test_env.h"

namespace {

using engine::AffineTransform;
using engine::Color3B;
using engine::Node;
using engine::Sprite;
using engine::Vec2;
using engine::render::QuadMapping;
using engine::render::QuadSlot;
using engine::render::Vertex;

// A renderer that takes every other frame as a stream, mapping texture coordinates into a made-up
// atlas place with the corners round the quad, and the frames between as a command list; or,
// keeping its vertex storage, every frame as a stream. It keeps the last frame's vertices as it
// got them, in its own order.
class AlternatingRenderer : public engine::render::Renderer, private engine::render::QuadStream {
public:
    const QuadMapping kPlace{0.5f, 0.25f, 0.25f, 0.5f, 1, QuadMapping::newId()};

    bool keepsStorage = false;
    bool streamed = false;      // how the last frame came
    uint32_t toldColors = 0;    // a stream frame's: the colours its writers said, and-ed
    std::vector<Vertex> quads;  // four vertices per quad, bl, br, tl, tr

    engine::render::QuadStream* beginStream() override {
        if (keepsStorage) {
            if (storage_.empty()) storage_.assign(4 * 64, Vertex{});
            nextFrame();
        } else {
            streaming_ = !streaming_;
            if (!streaming_) return nullptr;
            storage_.assign(4 * 64, Vertex{});
        }
        used_ = 0;
        run_ = Run();
        firstColors_ = kOpaqueWhite;
        return this;
    }
    void renderStream(const Vec2&, const engine::Size&, const engine::Color4B&) override {
        size_t total = run_.next ? size_t(run_.next - storage_.data()) : used_;
        quads.clear();
        for (size_t q = 0; q < total; q += 4) {
            // Back from round the quad to bl, br, tl, tr, and out of the atlas place.
            for (int corner = 0; corner < 4; ++corner) {
                Vertex v = storage_[q + kPlace.slotOf(corner)];
                v.u = (v.u - kPlace.u0) / kPlace.su;
                v.v = (v.v - kPlace.v0) / kPlace.sv;
                quads.push_back(v);
            }
        }
        toldColors = firstColors_ & run_.colors;
        streamed = true;
    }
    void render(const engine::render::CommandList& list, const Vec2&, const engine::Size&,
                const engine::Color4B&) override {
        quads.clear();
        for (const auto& command : list.commands) {
            if (command.type != engine::render::CommandType::Quad) continue;
            for (const Vertex& v : command.quad.v) quads.push_back(v);
        }
        streamed = false;
    }

private:
    const QuadSlot& startQuad(engine::Texture2D* texture, const engine::BlendFunc& blend, uint32_t color) override {
        firstColors_ &= color;
        // One run over all the storage left: every later quad of this texture joins it.
        used_ = run_.next ? size_t(run_.next - storage_.data()) : used_;
        run_.texture = texture;
        run_.blend = blend;
        run_.slot.map = kPlace;
        run_.slot.v = storage_.data() + used_;
        run_.next = run_.slot.v + 4;
        run_.end = storage_.data() + storage_.size();
        return run_.slot;
    }
    void stencilBegin(bool, float) override {}
    void stencilContentBegin() override {}
    void stencilEnd() override {}

    bool streaming_ = false;
    uint32_t firstColors_ = kOpaqueWhite;
    std::vector<Vertex> storage_;
    size_t used_ = 0;
};

// The node-to-parent transform of a node, worked out by a new node given the same properties, so
// that nothing the node itself keeps between frames goes into it.
AffineTransform freshLocal(const Node* node) {
    Node* twin = Node::create();
    twin->setContentSize(node->getContentSize());
    twin->setAnchorPoint(node->getAnchorPoint());
    twin->setScale(node->getScaleX(), node->getScaleY());
    twin->setRotation(node->getRotation());
    twin->setSkewX(node->getSkewX());
    twin->setSkewY(node->getSkewY());
    twin->setIgnoreAnchorPointForPosition(node->isIgnoreAnchorPointForPosition());
    twin->setPosition(node->getPosition());
    return twin->getNodeToParentTransform();
}

// The node-to-world transform multiplied out from fresh node-to-parent ones, without the cache.
AffineTransform freshWorld(const Node* node) {
    AffineTransform world = freshLocal(node);
    for (const Node* up = node->getParent(); up; up = up->getParent()) world = freshLocal(up).after(world);
    return world;
}

bool shown(const Node* node) {
    for (; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// The sprites in drawing order (all local z are 0: a node, then its children).
void inDrawingOrder(Node* node, std::vector<Sprite*>* out) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) out->push_back(sprite);
    for (Node* child : node->getChildren()) inDrawingOrder(child, out);
}

// Param: the renderer keeps its vertex storage and streams every frame.
class FrameToFrame : public scene_test::EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        renderer.keepsStorage = GetParam();
        scene = runScene();
        director()->setRenderer(&renderer);
    }
    void TearDown() override {
        director()->setRenderer(nullptr);
        EngineTest::TearDown();
    }

    // Every shown sprite's quad, worked out afresh, against what the renderer got (after `others`
    // quads of other nodes drawn first).
    void expectQuadsMatchTheTree(int frame, size_t others = 0) {
        std::vector<Sprite*> sprites;
        inDrawingOrder(scene, &sprites);
        size_t q = 4 * others;
        uint32_t shownColors = 0xFFFFFFFFu;
        for (Sprite* sprite : sprites) {
            if (!shown(sprite)) continue;
            ASSERT_LE(q + 4, renderer.quads.size()) << "frame " << frame;
            Vec2 corners[4], uv[4];
            Sprite::localQuad(*sprite->getSpriteFrame(), sprite->getContentSize(), sprite->isFlippedX(),
                              sprite->isFlippedY(), corners, uv);
            AffineTransform world = freshWorld(sprite);
            Color3B color = sprite->getDisplayedColor();
            uint8_t opacity = sprite->getDisplayedOpacity();
            for (int i = 0; i < 4; ++i) {
                const Vertex& v = renderer.quads[q + i];
                Vec2 at = world.apply(corners[i]);
                SCOPED_TRACE(::testing::Message() << "frame " << frame << (renderer.streamed ? " (stream)" : " (list)")
                                                  << ", quad " << q / 4 << ", corner " << i);
                EXPECT_NEAR(v.x, at.x, 1e-3);
                EXPECT_NEAR(v.y, at.y, 1e-3);
                EXPECT_NEAR(v.u, uv[i].x, 1e-6);
                EXPECT_NEAR(v.v, uv[i].y, 1e-6);
                EXPECT_EQ(v.r, color.r);
                EXPECT_EQ(v.g, color.g);
                EXPECT_EQ(v.b, color.b);
                EXPECT_EQ(v.a, opacity);
            }
            shownColors &=
                uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 | uint32_t(opacity) << 24;
            q += 4;
        }
        EXPECT_EQ(q, renderer.quads.size()) << "frame " << frame;
        // A stream is never told of a colour (opaque white above all) that its quads do not all have.
        if (renderer.streamed) {
            EXPECT_EQ(renderer.toldColors & ~shownColors, 0u) << "frame " << frame;
        }
    }

    engine::Scene* scene = nullptr;
    AlternatingRenderer renderer;
};

TEST_P(FrameToFrame, EveryQuadFollowsTheTreeThroughMovesTurnsLooksAndNewParents) {
    engine::Texture2D* texture = scene_test::makeTexture(32, 16);
    engine::Texture2D* other = scene_test::makeTexture(64, 32);
    other->retain();  // until a frame takes it
    // Groups that move, turn, scale, skew and cascade; sprites under them, one with sprites of its own.
    std::vector<Node*> groups;
    std::vector<Sprite*> sprites;
    for (int g = 0; g < 3; ++g) {
        Node* group = Node::create();
        group->setPosition(100.0f * g, 50);
        scene->addChild(group);
        groups.push_back(group);
        for (int s = 0; s < 4; ++s) {
            Sprite* sprite =
                Sprite::createWithSpriteFrame(engine::SpriteFrame::create(texture, engine::Rect(4, 2, 20, 10)));
            sprite->setPosition(10.0f * s, 5.0f * s);
            group->addChild(sprite);
            sprites.push_back(sprite);
        }
    }
    Sprite* holder = sprites[0];
    for (int s = 0; s < 2; ++s) {
        Sprite* child = Sprite::createWithTexture(texture);
        child->setPosition(3, 4);
        holder->addChild(child);
        sprites.push_back(child);
    }
    // A sprite that comes and goes as a child of one sprite or another, which then has a child
    // for a while and none again.
    Sprite* guest = Sprite::createWithTexture(texture);
    guest->retain();
    groups[1]->setCascadeOpacityEnabled(true);
    groups[1]->setCascadeColorEnabled(true);

    std::mt19937 random(7);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    auto value = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    step();
    expectQuadsMatchTheTree(0);
    for (int frame = 1; frame <= 300 && !HasFailure(); ++frame) {
        for (int change = 0; change < 3; ++change) {
            Sprite* sprite = sprites[pick(sprites.size())];
            Node* group = groups[pick(groups.size())];
            switch (pick(19)) {
                case 0:
                    group->setPosition(value(-50, 300), value(-50, 300));
                    break;
                case 1:
                    group->setRotation(value(-180, 180));
                    break;
                case 2:
                    group->setScale(value(0.5f, 2), value(0.5f, 2));
                    break;
                case 3:
                    group->setVisible(!group->isVisible());
                    break;
                case 4:
                    sprite->setPosition(value(-20, 60), value(-20, 60));
                    break;
                case 5:
                    sprite->setVisible(!sprite->isVisible());
                    break;
                case 6:
                    sprite->setColor(Color3B(uint8_t(random()), uint8_t(random()), 255));
                    break;
                case 7:
                    group->setOpacity(uint8_t(random()));
                    break;
                case 8:
                    sprite->setFlippedX(!sprite->isFlippedX());
                    break;
                case 9:
                    // A new parent, with the holder's own children kept where they are.
                    if (sprite != holder && sprite->getParent() != holder && sprite->getParent() != group) {
                        sprite->retain();
                        sprite->removeFromParent();
                        group->addChild(sprite);
                        sprite->release();
                    }
                    break;
                case 10:
                    // Placed by its corner: moves after this must still add the anchor.
                    sprite->setIgnoreAnchorPointForPosition(!sprite->isIgnoreAnchorPointForPosition());
                    break;
                case 11:
                    sprite->setRotation(value(-180, 180));
                    break;
                case 12:
                    sprite->setAnchorPoint(Vec2(value(0, 1), value(0, 1)));
                    break;
                case 13:
                    sprite->setTextureRect(
                        engine::Rect(float(pick(8)), float(pick(4)), float(8 + pick(16)), float(4 + pick(8))));
                    break;
                case 14:
                    // Another blend ends the run, and the quad is the same.
                    sprite->setBlendFunc(sprite->getBlendFunc() == engine::BlendFunc() ? engine::BlendFunc::additive()
                                                                                       : engine::BlendFunc());
                    break;
                case 15:
                    sprite->setSpriteFrame(engine::SpriteFrame::create(
                        sprite->getTexture() == texture ? other : texture, engine::Rect(0, 0, 16, 8)));
                    break;
                case 16:
                    group->setSkewX(value(-30, 30));
                    break;
                case 17:
                    // Asked for between frames, which brings the cached world transforms up to date.
                    group->setRotation(value(-180, 180));
                    sprite->convertToWorldSpace(Vec2());
                    break;
                case 18:
                    if (guest->getParent()) {
                        guest->removeFromParent();
                    } else if (sprite != holder) {
                        sprite->addChild(guest);
                    }
                    break;
            }
        }
        step();
        expectQuadsMatchTheTree(frame);
    }
    guest->release();
    other->release();
}

// A frame given another texture (of another size) while shown: the sprite's next quad takes the new
// coordinates, even in a stream frame whose run is still on the old texture when the sprite comes.
TEST_P(FrameToFrame, AFrameGivenAnotherTextureIsDrawnWithItsCoordinates) {
    engine::Texture2D* small = scene_test::makeTexture(32, 16);
    engine::SpriteFrame* frame = engine::SpriteFrame::create(small, engine::Rect(4, 2, 20, 10));
    scene->addChild(Sprite::createWithTexture(small));  // opens the run on the old texture
    scene->addChild(Sprite::createWithSpriteFrame(frame));
    step(2);
    expectQuadsMatchTheTree(0);
    frame->setTexture(scene_test::makeTexture(64, 64));
    for (int frameNo = 1; frameNo <= 2; ++frameNo) {  // in turn: one stream frame and one list frame
        step();
        expectQuadsMatchTheTree(frameNo);
    }
}

// A sprite flipped after a plain colour quad: the run under way is the plain quad's (no texture),
// and the sprite's quad, which is stale, must not join it as it was kept.
TEST_P(FrameToFrame, ASpriteChangedAfterAPlainColourQuadIsDrawnAsItIsNow) {
    engine::Texture2D* texture = scene_test::makeTexture(32, 16);
    scene->addChild(engine::LayerColor::create(engine::Color4B(10, 20, 30, 255), 50, 50));
    Sprite* sprite = Sprite::createWithSpriteFrame(engine::SpriteFrame::create(texture, engine::Rect(4, 2, 20, 10)));
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    step(2);
    expectQuadsMatchTheTree(0, 1);
    sprite->setFlippedX(true);
    for (int frame = 1; frame <= 2; ++frame) {
        step();
        expectQuadsMatchTheTree(frame, 1);
    }
    sprite->setContentSize(engine::Size(40, 30));
    for (int frame = 3; frame <= 4; ++frame) {
        step();
        expectQuadsMatchTheTree(frame, 1);
    }
}

// A sprite moved (or under a parent moved) gets the world translation the list frames' walk works
// out, bit for bit, whichever way the frame is drawn.
TEST_P(FrameToFrame, AMovedSpritesWorldTranslationIsTheWalksToTheLastBit) {
    engine::Texture2D* texture = scene_test::makeTexture(32, 16);
    Node* group = Node::create();
    group->setPosition(123.456f, 78.9012f);
    group->setRotation(33.3f);
    group->setScale(1.37f, 0.71f);
    scene->addChild(group);
    std::vector<Sprite*> sprites;
    for (int s = 0; s < 8; ++s) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(10.1f * s, 5.3f * s);
        group->addChild(sprite);
        sprites.push_back(sprite);
    }
    std::mt19937 random(11);
    auto value = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    step(2);
    for (int frame = 0; frame < 60 && !HasFailure(); ++frame) {
        if (frame % 3 == 0) group->setPosition(value(-300, 300), value(-300, 300));
        for (Sprite* sprite : sprites) {
            if (random() % 2) sprite->setPosition(value(-77, 77), value(-77, 77));
        }
        step();
        const AffineTransform p = group->getNodeToWorldTransform();
        for (size_t s = 0; s < sprites.size(); ++s) {
            const AffineTransform local = sprites[s]->getNodeToParentTransform();
            const AffineTransform world = sprites[s]->getNodeToWorldTransform();  // as the walk left it
            const float tx = p.a * local.tx + p.c * local.ty + p.tx, ty = p.b * local.tx + p.d * local.ty + p.ty;
            EXPECT_EQ(bits(world.tx), bits(tx)) << "frame " << frame << ", sprite " << s;
            EXPECT_EQ(bits(world.ty), bits(ty)) << "frame " << frame << ", sprite " << s;
        }
    }
}

// A sprite whose origin sits at its position, moved in a run of sprites under a parent that moves.
TEST_P(FrameToFrame, AnOriginPlacedSpriteMovedInARunKeepsItsOriginAtItsPosition) {
    engine::Texture2D* texture = scene_test::makeTexture(32, 16);
    Node* group = Node::create();
    group->setRotation(30);
    scene->addChild(group);
    group->addChild(Sprite::createWithTexture(texture));  // opens the run
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setIgnoreAnchorPointForPosition(true);
    group->addChild(sprite);
    step(2);
    for (int frame = 0; frame < 4; ++frame) {
        if (frame % 2) {
            group->setPosition(40.0f * frame, 10);
        } else {
            sprite->setPosition(7.0f * frame, 3);
        }
        step();
        ASSERT_EQ(renderer.quads.size(), 8u);
        // The content's bottom-left corner is at the position, in the group's space.
        const Vec2 at = group->getNodeToWorldTransform().apply(sprite->getPosition());
        EXPECT_NEAR(renderer.quads[4].x, at.x, 1e-3) << "frame " << frame;
        EXPECT_NEAR(renderer.quads[4].y, at.y, 1e-3) << "frame " << frame;
    }
}

// A sprite whose world transform is asked for between frames, after its parent turned: the walk
// then finds neither stale, yet the sprite's kept corners are still through the old turn.
TEST_P(FrameToFrame, ASpriteWhoseWorldIsAskedForAfterItsParentTurnedIsDrawnTurned) {
    engine::Texture2D* texture = scene_test::makeTexture(32, 16);
    Node* group = Node::create();
    group->setPosition(60, 40);
    scene->addChild(group);
    std::vector<Sprite*> sprites;
    for (int s = 0; s < 3; ++s) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(12.0f * s, 4);
        group->addChild(sprite);
        sprites.push_back(sprite);
    }
    step(2);
    for (int frame = 1; frame <= 6 && !HasFailure(); ++frame) {
        group->setRotation(25.0f * frame);
        if (frame % 2) sprites[2]->setPosition(12.0f * 2 + frame, 4);  // moved as well, or not
        sprites[1]->convertToWorldSpace(Vec2());
        step();
        expectQuadsMatchTheTree(frame);
    }
}

// A node whose draw changes what the walk has still to draw.
class Meddler : public Node {
public:
    static Meddler* create() {
        auto* node = new Meddler();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(engine::DrawContext&, const AffineTransform&) override {
        if (onDraw) onDraw();
    }
    std::function<void()> onDraw;
};

// Sprites changed, hidden or taken out by a draw earlier in the same walk, in the run of sprites
// being drawn or in groups still to come, are drawn as they are when their turn comes.
TEST_P(FrameToFrame, SpritesChangedByAnEarlierDrawInTheWalkAreDrawnAsTheyAreThen) {
    engine::Texture2D* texture = scene_test::makeTexture(32, 16);
    std::vector<Node*> groups;
    std::vector<Sprite*> later;  // all drawn after the meddler
    Meddler* meddler = Meddler::create();
    for (int g = 0; g < 3; ++g) {
        Node* group = Node::create();
        group->setPosition(100.0f * g, 50);
        scene->addChild(group);
        groups.push_back(group);
        if (g == 0) group->addChild(meddler);
        for (int s = 0; s < 5; ++s) {
            Sprite* sprite =
                Sprite::createWithSpriteFrame(engine::SpriteFrame::create(texture, engine::Rect(4, 2, 20, 10)));
            sprite->setPosition(10.0f * s, 5.0f * s);
            group->addChild(sprite);
            later.push_back(sprite);
        }
    }
    groups[2]->setCascadeOpacityEnabled(true);
    std::mt19937 random(3);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    auto value = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    std::vector<std::pair<Sprite*, Node*>> takenOut;
    meddler->onDraw = [&] {
        for (int change = 0; change < 3; ++change) {
            Sprite* sprite = later[pick(later.size())];
            switch (pick(8)) {
                case 0:
                    sprite->setPosition(value(-20, 60), value(-20, 60));
                    break;
                case 1:
                    sprite->setColor(Color3B(uint8_t(random()), 255, uint8_t(random())));
                    break;
                case 2:
                    sprite->setVisible(!sprite->isVisible());
                    break;
                case 3:
                    sprite->setFlippedY(!sprite->isFlippedY());
                    break;
                case 4:
                    sprite->setRotation(value(-90, 90));
                    break;
                case 5:
                    if (sprite->getParent()) {
                        takenOut.push_back({sprite, sprite->getParent()});
                        sprite->retain();
                        sprite->removeFromParent();
                    }
                    break;
                case 6:
                    groups[1 + pick(2)]->setPosition(value(0, 200), value(0, 200));
                    break;
                case 7:
                    groups[2]->setOpacity(uint8_t(random()));
                    break;
            }
        }
    };
    step();
    for (int frame = 1; frame <= 300 && !HasFailure(); ++frame) {
        step();
        expectQuadsMatchTheTree(frame);
        for (auto& [sprite, parent] : takenOut) {
            parent->addChild(sprite);
            sprite->release();
        }
        takenOut.clear();
        if (pick(3) == 0) groups[pick(3)]->setPosition(value(-50, 300), value(-50, 300));
    }
    meddler->onDraw = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Streams, FrameToFrame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "KeptStorage" : "StreamAndListInTurn";
                         });

}  // namespace
