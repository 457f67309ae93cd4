// The end-of-run hash: objects that differ only in their kind (a bee and a pickup at the same place)
// end in different hashes, and the same state hashes alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desktop/bot.h"
#include "desktop/state_hash.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "game/HelloWorld.h"
#include "obstacles/BlockA.h"
#include "obstacles/PropA.h"

namespace {

TEST(StateHash, TellsObjectsApartByTheirKind) {
    engine::setLogToStderr(false);
    std::string data = (std::filesystem::temp_directory_path() / "wh-state-hash").string();
    runner::BotSession session(WALLHOPPERS_RESOURCES_DIR, data, 7, 1);
    ASSERT_TRUE(session.start());
    engine::Director* director = engine::Director::getInstance();
    HelloWorld* game = session.game();
    uint64_t before = runner::stateHash(director);
    EXPECT_NE(before, 0u);
    EXPECT_EQ(runner::stateHash(director), before);

    // The same bare node, once a bee and once a pickup: only the kind differs.
    auto hashWith = [&](engine::Node* object) {
        object->removeAllChildren();
        object->setPosition(engine::Vec2(320, 5000));
        game->middleLayer->addChild(object);
        uint64_t hash = runner::stateHash(director);
        object->removeFromParent();
        return hash;
    };
    uint64_t bee = hashWith(BlockA::create());
    uint64_t pickup = hashWith(PropA::create());
    EXPECT_NE(bee, before);
    EXPECT_NE(bee, pickup);
    EXPECT_EQ(runner::stateHash(director), before);
    std::filesystem::remove_all(data);
}

}  // namespace
