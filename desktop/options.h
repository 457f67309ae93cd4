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

struct Options {
    bool headless = false;
    bool help = false;
    std::optional<uint64_t> frames;  // run this many 1/60 s steps, then save and end
    std::optional<uint64_t> seed;
    std::string dataDir;  // empty: the default writable directory
    std::vector<Tap> taps;
    std::set<uint64_t> dumpFrames;
    std::string dumpFile;
    std::string eventsFile;
    int windowWidth = 600, windowHeight = 900;
    bool windowGiven = false;
    bool fullscreen = false;
    bool mute = false;
    bool stats = false;
    bool hitboxes = false;  // draw what the game's logic tests over the pictures
    std::string screenshotFile;
    std::string resourcesDir;  // empty: the built-in location
    std::string recordFile;    // write a replay of this run
    std::string replayFile;    // play a replay back
    bool stateHash = false;    // print the end-of-run state hash
    bool bot = false;          // play seeded rounds with the bot and print CSV
    int botSeeds = 10;
};

// Parses argv; on error returns false with a one-line message in *error.
bool parseOptions(int argc, char** argv, Options* options, std::string* error);
std::string usageText();

// The default writable directory: $XDG_DATA_HOME/wallhoppers/, else ~/.local/share/wallhoppers/.
std::string defaultDataDir();

}  // namespace runner
