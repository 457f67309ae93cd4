// The bot (--bot): plays seeded rounds of every mode headless with a policy of its own that sees only
// what a player sees, and reports per round the distance reached and what ended it, as CSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HelloWorld;

namespace runner {

struct BotRound {
    uint64_t seed = 0;
    int mode = 1;
    int metres = 0;       // the score shown, in metres
    int height = 0;       // climbHeight, in points
    uint64_t steps = 0;   // steps from the first jump to the end
    std::string cause;    // chaser, spike, vine, bee, fall, other, or time (still alive at the limit)
    int mostObjects = 0;  // the most spawned objects alive at once
};

struct BotOptions {
    uint64_t firstSeed = 1;
    int seeds = 10;
    std::vector<int> modes = {1, 2, 3};
    uint64_t maxSteps = 60 * 60 * 5;  // five minutes of play per round
};

// One round played by the bot; also what the benchmarks and the allocation check drive.
class BotSession {
public:
    // Boots the engine with the seed and opens a game scene of the mode, replacing any earlier one.
    BotSession(const std::string& resourcesDir, const std::string& dataDir, uint64_t seed, int mode);
    ~BotSession();
    BotSession(const BotSession&) = delete;
    BotSession& operator=(const BotSession&) = delete;

    // Taps the round open (on the title, or on the mode's page once ready); false when it never starts.
    bool start();
    // One step of play: look at the screen, tap when the policy says so, run the frame.
    void step() { advance(decide()); }
    // The two halves of a step, for replaying a bot's taps without its thinking.
    bool decide();
    void advance(bool tap);
    HelloWorld* game() const { return game_; }
    int objects() const;
    // What ended the round, judged from the step before its end; "time" while it still runs.
    std::string cause() const;

private:
    struct State;
    State* state_;
    HelloWorld* game_ = nullptr;
    int mode_;
};

// Boots the engine for every round (resources, a data directory, the round's seed) and plays it.
std::vector<BotRound> playBotRounds(const BotOptions& options, const std::string& resourcesDir,
                                    const std::string& dataDir);

std::string botCsvHeader();
std::string botCsvLine(const BotRound& round);
// Per mode: rounds, median and best metres, and how many rounds each cause ended.
std::string botSummary(const std::vector<BotRound>& rounds);

}  // namespace runner
