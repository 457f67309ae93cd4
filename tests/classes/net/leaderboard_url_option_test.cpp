// The desktop flag that points the leaderboard client at another server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/options.h"

namespace {

// Builds an argv with a program name in slot 0 and hands it to runner::parseOptions, so that the
// test can check an accepted URL, two refusals and the usage text. The strings are taken by value
// because argv needs writable characters that last for the call.
bool parse(std::vector<std::string> args, runner::Options* options, std::string* error) {
    std::vector<char*> argv{const_cast<char*>("wallhoppers")};
    for (auto& arg : args) argv.push_back(arg.data());
    return runner::parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(LeaderboardUrlOptionTest, TakesAnHttpUrlAndRefusesAnythingElseInOneLine) {
    runner::Options options;
    std::string error;
    ASSERT_TRUE(parse({"--leaderboard-url", "http://127.0.0.1:8080/services/"}, &options, &error)) << error;
    EXPECT_EQ(options.leaderboardUrl, "http://127.0.0.1:8080/services/");

    // One has the wrong scheme, the other no value; both errors must name the flag.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--leaderboard-url", "ftp://host/services/"},
                                         std::vector<std::string>{"--leaderboard-url"}}) {
        runner::Options rejected;
        EXPECT_FALSE(parse(bad, &rejected, &error));
        EXPECT_NE(error.find("--leaderboard-url"), std::string::npos) << error;
    }
    EXPECT_NE(runner::usageText().find("--leaderboard-url URL"), std::string::npos);
}

}  // namespace
