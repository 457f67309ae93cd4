// Command-line options of the `wallhoppers` executable.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace runner {

struct Tap {
    uint64_t frame = 0;
    bool atCentre = true;  // the visible centre when no point was given
    float x = 0, y = 0;    // design point
};

// A touch that begins at step `from` at (x1, y1), moves in a straight line a little every step and
// ends at step `to` at (x2, y2).
struct Drag {
    uint64_t from = 0, to = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Options {
    bool headless = false;
    bool help = false;
    std::optional<uint64_t> frames;  // run this many 1/60 s steps, then save and end
    std::optional<uint64_t> seed;
    std::string dataDir;  // empty: the default writable directory
    std::vector<Tap> taps;
    std::vector<Drag> drags;
    std::set<uint64_t> dumpFrames;
    std::string dumpFile;
    std::string eventsFile;
    int windowWidth = 600, windowHeight = 900;
    bool windowGiven = false;
    bool fullscreen = false;
    bool mute = false;
    bool stats = false;
    bool hitboxes = false;  // draw what the game's logic tests over the pictures
    bool verbose = false;   // every log line on the console, not only warnings and errors
    std::string screenshotFile;
    std::string resourcesDir;              // empty: the built-in location
    std::string leaderboardUrl;            // empty: the built-in leaderboard server base URLs
    bool realtime = false;                 // (headless) pace the steps at 60 per second, as the window does
    std::optional<std::string> reportUrl;  // the device report server's base URL, for this run
    std::string recordFile;                // write a replay of this run
    std::string replayFile;                // play a replay back
    bool stateHash = false;                // print the end-of-run state hash
    bool bot = false;                      // play seeded rounds with the bot and print CSV
    int botSeeds = 10;
    std::string botRecordDir;  // --bot-record: each bot round saved there as a replay
};

// Parses argv; on error returns false with a one-line message in *error.
bool parseOptions(int argc, char** argv, Options* options, std::string* error);
std::string usageText();

}  // namespace runner
