// The bot as a guard: on a few seeds every mode must start, spawn and be played for a while; a mode
// that cannot be played at all, or a round whose shaft stays empty, fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

TEST(BotTest, EveryModeIsPlayableAndFillsItsShaft) {
    std::string command =
        std::string("ASAN_OPTIONS=detect_leaks=0 ") + WALLHOPPERS_EXE + " --bot --bot-seeds 2 --seed 2 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << out;

    auto rows = csvRows(out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"seed", "mode", "metres", "height", "steps", "cause", "most_objects"}));
    std::map<int, int> roundsPerMode;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_EQ(r.size(), 7u) << "row " << i;
        SCOPED_TRACE("seed " + r[0] + " mode " + r[1]);
        ++roundsPerMode[std::atoi(r[1].c_str())];
        EXPECT_NE(r[5], "not started");
        EXPECT_GT(std::atoi(r[6].c_str()), 10) << "the shaft stayed empty";
        // A second of play and a few hundred points climbed: more than a round that dies at once.
        EXPECT_GT(std::atoi(r[4].c_str()), 60);
        EXPECT_GT(std::atoi(r[3].c_str()), 300);
    }
    EXPECT_EQ(roundsPerMode, (std::map<int, int>{{1, 2}, {2, 2}, {3, 2}}));
}

}  // namespace
