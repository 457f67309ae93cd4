// The runner's last line of defence: whatever escapes, on the main thread or a worker, ends the
// process with one line naming the stage and the exception, and exit status 2.
#include "desktop/unexpected_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct NotAnException {};

TEST(UnexpectedError, AnythingThrownEndsInOneLineAndStatus2) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<int()> body;
        const char* line;  // the whole of standard error, as a regular expression
    };
    const std::vector<Case> cases = {
        {"a runtime error whose message spans lines", []() -> int { throw std::runtime_error("disk\nfull\r"); },
         "^wallhoppers: stopped by an unexpected error while testing: std::runtime_error: disk full \n$"},
        {"out of memory", []() -> int { throw std::bad_alloc(); },
         "^wallhoppers: stopped by an unexpected error while testing: std::bad_alloc: std::bad_alloc\n$"},
        {"not an exception", []() -> int { throw NotAnException(); },
         "^wallhoppers: stopped by an unexpected error while testing: an exception of type "
         "\\(anonymous namespace\\)::NotAnException\n$"},
        {"an int", []() -> int { throw 7; },
         "^wallhoppers: stopped by an unexpected error while testing: an exception of type int\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                runner::setRunStage("testing");
                std::_Exit(runner::runReportingUnexpected(c.body));
            },
            ::testing::ExitedWithCode(2), c.line);
    }
    // A body that returns gives its own status, and says nothing.
    EXPECT_EQ(runner::runReportingUnexpected([] { return 5; }), 5);
}

TEST(UnexpectedError, AnExceptionLeavingAWorkerThreadEndsInOneLineAndStatus2) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            runner::reportUnexpectedOnTerminate();
            runner::setRunStage("running the game");
            runner::runReportingUnexpected([] {
                std::thread([] { throw std::length_error("a worker's list"); }).join();
                return 0;
            });
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(2),
        "^wallhoppers: stopped by an unexpected error in a worker thread while running the game: "
        "std::length_error: a worker's list\n$");
}

}  // namespace
