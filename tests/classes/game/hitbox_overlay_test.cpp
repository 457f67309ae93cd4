// --hitboxes: the overlay joins each game layer and draws, at every draw, exactly the shapes the
// objects test: the bird's 32-point circle and its two points, the bee's disc, the spike's two edges.
#include <string>
#include <vector>

#include "classes/obstacles/shaft_fixture.h"
#include "desktop/hitbox_overlay.h"
#include "desktop/options.h"
#include "engine/render/command_list.h"
#include "engine/scene/line_node.h"
#include "obstacles/BlockA.h"
#include "obstacles/BlockF.h"

using namespace engine;

namespace {

class HitboxOverlayTest : public ShaftTest {};

TEST_F(HitboxOverlayTest, TheOverlayDrawsWhatTheObjectsTest) {
    runner::enableHitboxes();
    putMiddle(BlockA::create(), Vec2(320, 1500));
    put(BlockF::create(false), game->rightWallLayer, Vec2(origin().x + visible().width, 1300));
    game->bird->setPosition(Vec2(320, 600));
    step();
    auto* overlay = dynamic_cast<LineNode*>(game->getChildByName("hitboxes"));
    ASSERT_NE(overlay, nullptr);
    render::CommandList list;
    Director::getInstance()->buildCommandList(list);
    // Bird: 32-point circle, a cross at the deadly point, an x at the pickup point; bee: an
    // 80-point disc; spike: its two free edges.
    EXPECT_EQ(overlay->segmentCount(), 32u + 2 + 2 + 80 + 2);
    unsigned lines = 0;
    for (const auto& command : list.commands) {
        lines += command.type == render::CommandType::Quad && !command.quad.texture && command.globalZ == 10000;
    }
    EXPECT_EQ(lines, overlay->segmentCount());
    // A second scene gets its own overlay.
    freshScene();
    step();
    EXPECT_NE(game->getChildByName("hitboxes"), nullptr);
}

TEST_F(HitboxOverlayTest, TheFlagIsTakenInTheWindowAndHeadless) {
    for (bool headless : {false, true}) {
        std::vector<std::string> args{"wallhoppers", "--hitboxes"};
        if (headless) args.push_back("--headless");
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        runner::Options options;
        std::string error;
        ASSERT_TRUE(runner::parseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) << error;
        EXPECT_TRUE(options.hitboxes);
    }
}

}  // namespace
