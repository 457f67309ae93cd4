// The bot (--bot): plays seeded rounds of every mode headless with a policy of its own that sees only
// what a player sees, and reports per round the distance reached and what ended it (the cause the game
// gave its death handler), as CSV; each round can be saved as a replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HelloWorld;

namespace runner {

struct BotRound {
    uint64_t seed = 0;
    int mode = 1;            // 1 classic, 2 advance, 3 exploration
    int metres = 0;          // the score shown, in metres
    int height = 0;          // climbHeight, in points
    uint64_t steps = 0;      // steps from the first jump to the end
    std::string cause;       // chaser, fall, spike, vine, bee; time (still alive at the limit); not started
    int mostObjects = 0;     // the most spawned objects alive at once
    uint64_t stateHash = 0;  // at the round's end: what --state-hash prints for its replay
    std::string replay;      // the replay file written, when recording
};

struct BotOptions {
    uint64_t firstSeed = 1;
    int seeds = 10;
    std::vector<int> modes = {1, 2, 3};
    uint64_t maxSteps = 60 * 60 * 5;  // five minutes of play per round
    std::string recordDir;            // when set, each round is saved there as SEED-MODE.replay
};

// One round played by the bot; also what the benchmarks and the allocation check drive.
class BotSession {
public:
    // Boots the engine with the seed and launches the game as a headless run does, replacing any
    // earlier session. With `record`, every touch from the launch on is kept for saveReplay.
    BotSession(const std::string& resourcesDir, const std::string& dataDir, uint64_t seed, int mode,
               bool record = false);
    ~BotSession();
    BotSession(const BotSession&) = delete;
    BotSession& operator=(const BotSession&) = delete;

    // Taps the round open through the menu (the title, or the mode's button and its ready page) and
    // makes its first jump, at a moment of its own for each seed; false when it never starts.
    bool start();
    // One step of play: look at the screen, tap when the policy says so, run the frame.
    void step() { advance(decide()); }
    // The two halves of a step, for replaying a bot's taps without its thinking.
    bool decide();
    void advance(bool tap);
    HelloWorld* game() const { return game_; }
    int objects() const;
    // What ended the round, as the game decided it; "time" while it still runs.
    std::string cause() const;
    uint64_t stateHash() const;
    // Writes the touches since the launch and the steps run as a replay (once).
    bool saveReplay(const std::string& path, std::string* error);

private:
    struct State;
    State* state_;
    HelloWorld* game_ = nullptr;
    int mode_;
    int hold_;  // steps the round's opening tap waits
};

// Boots the engine for every round (resources, a data directory, the round's seed) and plays it.
std::vector<BotRound> playBotRounds(const BotOptions& options, const std::string& resourcesDir,
                                    const std::string& dataDir);

std::string botCsvHeader();
std::string botCsvLine(const BotRound& round);
// Per mode: rounds, median and best metres, and how many rounds each cause ended.
std::string botSummary(const std::vector<BotRound>& rounds);

}  // namespace runner
