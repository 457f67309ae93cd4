// Pictures of the shaft drawn offscreen by the real renderer: a classic round with a bee, a leaf, a
// pen, a pickup and vines placed in front of the bird over the spawned walls, each power-up in
// action, and the same round with the hitbox overlay. Each picture is checked where the logic puts
// things, and written to the build tree (shots/) for the README's docs/screenshots.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/obstacles/shaft_fixture.h"
#include "desktop/hitbox_overlay.h"
#include "engine/actions/actions.h"
#include "engine/platform/desktop/egl_capture.h"
#include "obstacles/BlockA.h"
#include "obstacles/BlockB.h"
#include "obstacles/BlockE.h"
#include "obstacles/BlockF.h"
#include "obstacles/ObstacleRules.h"
#include "obstacles/PropA.h"
#include "obstacles/PropB.h"
#include "obstacles/PropC.h"

using namespace engine;

namespace {

class ShaftPicturesTest : public ShaftTest {
public:
    std::unique_ptr<desktop::EglCapture> capture;
    std::vector<unsigned char> pixels;
    Node* bee = nullptr;
    Node* pickup = nullptr;

    // A running classic round, the bird rising near the start, the view following it.
    void classicRound() {
        freshScene(1);
        game->onClick(game->leftPanel->getChildByTag(9));
        game->unscheduleAllCallbacks();
        game->schedule([this](float dt) { game->moveLogic(dt); }, 0, "moveLogic");
        game->schedule([this](float dt) { game->blockLogic(dt); }, 0, "blockLogic");
        game->bird->setPosition(Vec2(200, 1400));
        game->speedX = 440;
        game->speedY = 600;
        game->bird->runAction(game->flapAction.get());
        step(40);  // the walls fill in, the camera catches up
    }
    // Objects at fixed places on the screen (heights from the bottom of the view), clear of the bird.
    void stage() {
        float bottom = origin().y - game->getPositionY();
        bee = putMiddle(BlockA::create(), Vec2(180, bottom + 520));
        putMiddle(BlockB::create(), Vec2(320, bottom + 230));
        putMiddle(BlockE::create(), Vec2(450, bottom + 640));
        pickup = putMiddle(PropB::create(), Vec2(200, bottom + 790));
        float ox = origin().x, width = visible().width;
        BlockF* left = BlockF::create(true);
        left->setScaleX(-1);
        put(left, game->leftWallLayer, Vec2(ox, bottom + 640));
        put(BlockF::create(true), game->rightWallLayer, Vec2(ox + width, bottom + 300));
    }
    // Draws the frame; false when this machine has no offscreen GL.
    bool shoot(const std::string& name) {
        if (!capture) capture = desktop::EglCapture::create(600, 900);
        if (!capture) return false;
        capture->drawScene(Director::getInstance());
        pixels = capture->readPixels();
        std::string dir = std::string(WALLHOPPERS_BINARY_DIR) + "/shots/";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(capture->savePNG(dir + name + ".png"));
        return true;
    }
    // The pixel under a world point (600 x 900 window: 0.9375 pixels per point, no border).
    const unsigned char* pixelAt(const Vec2& world) const {
        Vec2 design = world + game->getPosition();
        float scale = 600.0f / 640.0f;
        int px = static_cast<int>(design.x * scale);
        int py = static_cast<int>(900 - (design.y - origin().y) * scale);
        if (px < 0 || py < 0 || px >= 600 || py >= 900) return nullptr;
        return &pixels[(static_cast<size_t>(py) * 600 + px) * 4];
    }
    // Any pixel within 3 of `world` has exactly this colour.
    bool colourNear(const Vec2& world, unsigned char r, unsigned char g, unsigned char b) const {
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                const unsigned char* p = pixelAt(world + Vec2(dx, dy) / (600.0f / 640.0f));
                if (p && p[0] == r && p[1] == g && p[2] == b) return true;
            }
        }
        return false;
    }
};

TEST_F(ShaftPicturesTest, AClassicRoundAndEachPowerUpInAction) {
    classicRound();
    stage();
    step();
    ASSERT_FALSE(game->isOver);
    ASSERT_TRUE(shoot("round")) << "no offscreen GL here";

    // Each power-up taken from its pickup in the bird's way.
    classicRound();
    putMiddle(PropA::create(), obstacles::pickupPoint(game) + Vec2(0, 20));
    step(20);
    ASSERT_TRUE(shoot("dash"));
    EXPECT_NE(game->bird->getChildByName("speed"), nullptr);

    classicRound();
    putMiddle(PropB::create(), obstacles::pickupPoint(game) + Vec2(0, 20));
    step(20);
    ASSERT_TRUE(shoot("bubble"));
    EXPECT_NE(game->bird->getChildByName("bubble"), nullptr);

    classicRound();
    putMiddle(PropC::create(), obstacles::pickupPoint(game) + Vec2(0, 20));
    step(3);  // the spikes sliding into the walls, the pickup bursting
    ASSERT_TRUE(shoot("retraction"));
    EXPECT_TRUE(config->propCOn);
    EXPECT_LT(game->leftWallLayer->getPositionX(), origin().x + 40);
}

TEST_F(ShaftPicturesTest, TheHitboxOverlayLiesOnWhatTheLogicTests) {
    runner::enableHitboxes();
    classicRound();
    stage();
    config->propBOn = true;  // nothing ends the round while the picture is taken
    step();
    ASSERT_TRUE(shoot("hitboxes")) << "no offscreen GL here";
    // The bird's contact circle (magenta) 32 to the right of its contact point; the bee's disc (red)
    // 80 above the bee; the pickup's disc (green) 100 left of it.
    Vec2 deadly = game->bird->getPosition() + Vec2(0, 48);
    EXPECT_TRUE(colourNear(deadly + Vec2(32, 0), 255, 0, 255));
    EXPECT_TRUE(colourNear(bee->getPosition() + Vec2(0, 80), 255, 40, 40));
    EXPECT_TRUE(colourNear(pickup->getPosition() + Vec2(-100, 0), 40, 230, 80));
    // Nothing drawn in that green where the pickup's reach is not.
    EXPECT_FALSE(colourNear(pickup->getPosition() + Vec2(-90, 0), 40, 230, 80));
}

}  // namespace
