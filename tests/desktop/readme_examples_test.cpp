// The README's headless examples, taken from the README itself and run as written (with the real
// binary in place of build/.../wallhoppers), leave the player's save alone: byte for byte, also
// while the player's window holds the save's lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/store/user_default.h"
#include "game_process.h"
#include "store/ConfigureReader.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;

// Each indented block of the README that runs the game headless, as a shell script: continued lines
// joined, the game's commands and the shell variables they use kept (a block may also start a
// server, which is not run here).
std::vector<std::string> readmeExamples() {
    std::vector<std::string> blocks;
    std::string block;
    bool runsGame = false;
    std::string pending;
    auto endBlock = [&] {
        if (runsGame) blocks.push_back(block);
        block.clear();
        runsGame = false;
    };
    const std::regex game("build/(release|dev)/desktop/wallhoppers --headless");
    const std::regex assignment("^[A-Za-z_]+=");
    for (const std::string& line : lines(readFile(WALLHOPPERS_SOURCE_DIR "/README.md"))) {
        if (line.rfind("    ", 0) != 0) {
            endBlock();
            continue;
        }
        pending += line.substr(4);
        if (!pending.empty() && pending.back() == '\\') {
            pending.pop_back();
            continue;
        }
        if (std::regex_search(pending, game)) {
            block +=
                std::regex_replace(pending, std::regex("build/(release|dev)/desktop/wallhoppers"), WALLHOPPERS_EXE) +
                "\n";
            runsGame = true;
        } else if (std::regex_search(pending, assignment)) {
            block += pending + "\n";
        }
        pending.clear();
    }
    endBlock();
    return blocks;
}

std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) files[entry.path()] = readFile(entry.path());
    return files;
}

void plantSave(const std::string& dir) {
    fs::create_directories(dir);
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath(dir + "/UserDefault.sqlite");
    ConfigureReader::setIntForKey(9, "bestCoin1");
    ConfigureReader::setIntForKey(2, "skinIndex");
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath("");
    std::ofstream(dir + "/wallhoppers.log") << "the player's last window session\n";
}

TEST(ReadmeExamples, LeaveThePlayersSaveAloneAndCleanUpAfterThemselves) {
    std::vector<std::string> examples = readmeExamples();
    // The runner's example, the scripted round, the shop, the replay, the report and the leaderboard.
    ASSERT_GE(examples.size(), 6u) << "the README's headless examples were not found";

    TempDir top;
    std::string home = top.file("home"), xdg = top.file("xdg");
    std::vector<std::string> saves = {xdg + "/wallhoppers", home + "/.local/share/wallhoppers"};
    for (const std::string& save : saves) plantSave(save);
    // The player's window is open on the save.
    int window = open((saves[0] + "/wallhoppers.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(window, 0);
    ASSERT_EQ(flock(window, LOCK_EX | LOCK_NB), 0);
    std::map<std::string, std::string> before[2] = {contents(saves[0]), contents(saves[1])};

    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        TempDir work;
        std::ofstream(work.file("example.sh")) << "set -e\n" << example;
        std::string command = "cd " + work.path() + " && HOME=" + home + " XDG_DATA_HOME=" + xdg +
                              " ASAN_OPTIONS=detect_leaks=0 bash example.sh >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        std::string said = readFile(work.file("err.txt"));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
        // Each run said which directory it used, and that directory is gone.
        size_t runs = 0;
        const std::string notice = "no --data-dir, so this run uses a fresh data directory, removed at its end: ";
        for (const std::string& line : lines(said)) {
            size_t at = line.find(notice);
            if (at == std::string::npos) continue;
            ++runs;
            std::string used = line.substr(at + notice.size());
            EXPECT_EQ(used.rfind(fs::temp_directory_path().string(), 0), 0u) << used;
            EXPECT_FALSE(fs::exists(used)) << used << " was left behind";
        }
        size_t commands = 0;
        for (size_t at = example.find(WALLHOPPERS_EXE); at != std::string::npos;
             at = example.find(WALLHOPPERS_EXE, at + 1))
            ++commands;
        EXPECT_EQ(runs, commands) << said;
    }
    close(window);
    EXPECT_EQ(contents(saves[0]), before[0]) << "the XDG_DATA_HOME save changed";
    EXPECT_EQ(contents(saves[1]), before[1]) << "the HOME save changed";
}

}  // namespace
}  // namespace desktop_test
