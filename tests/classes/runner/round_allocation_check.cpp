// Steps of play that create no engine object (no node, no action) allocate nothing: the bot plays
// seeded rounds of every mode with the bubble held on (so they run long, through a full shaft), and
// the steps in which no engine object was constructed are checked for calls of operator new. None
// may allocate: not a tap, a kept action started on a node for the first time, an update scheduled
// again, a touch delivered to a tree larger than ever before, a node removed with its parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "alloc/counting_new.h"
#include "desktop/bot.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"

namespace {

TEST(RoundAllocation, StepsThatCreateNoEngineObjectAllocateNothing) {
    engine::setLogToStderr(false);
    std::string data = (std::filesystem::temp_directory_path() / "wh-round-alloc").string();
    for (int mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        runner::BotSession session(WALLHOPPERS_RESOURCES_DIR, data, 5, mode);
        ASSERT_TRUE(session.start());
        int quiet = 0, allocatingQuiet = 0;
        long firstAllocations = 0;
        int firstStep = -1;
        for (int step = 0; step < 3000 && !session.game()->isOver; ++step) {
            ConfigureReader::getInstance()->propBOn = true;
            // The headless audio backend records every call as text; a device's plays in place.
            ConfigureReader::getInstance()->soundOn = false;
            uint64_t nodes = engine::Ref::getCreatedCount();
            long before = alloc_count::allocations();
            session.step();
            long allocations = alloc_count::allocations() - before;
            if (engine::Ref::getCreatedCount() != nodes) continue;
            ++quiet;
            if (allocations == 0) continue;
            if (++allocatingQuiet == 1) {
                firstStep = step;
                firstAllocations = allocations;
            }
        }
        EXPECT_GT(quiet, 1000) << "too few steps without a new object to say anything";
        EXPECT_EQ(allocatingQuiet, 0) << "first at step " << firstStep << " (" << firstAllocations << " allocations)";
        std::printf("mode %d: %d steps created no engine object, %d of them allocated\n", mode, quiet, allocatingQuiet);
    }
    std::filesystem::remove_all(data);
}

}  // namespace
