// The replay file: what a run needs to be played again step for step (format version, seed, frame
// size, the stored settings it started from, every touch with its step, phase and design point, and
// the number of steps), as checked text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace runner {

struct ReplayTouch {
    uint64_t step = 0;  // the step (from 1) that delivers it
    char phase = 'b';   // b began, m moved, e ended, c cancelled
    int id = 0;
    float x = 0, y = 0;  // design point, kept exactly
};

struct Replay {
    static constexpr int kVersion = 1;
    uint64_t seed = 0;
    int width = 600, height = 900;
    // Stored key and value texts as the settings store held them at the start.
    std::vector<std::pair<std::string, std::string>> store;
    std::vector<ReplayTouch> touches;  // in step order
    uint64_t steps = 0;
};

std::string formatReplay(const Replay& replay);
// Reads replay text. A damaged file (a bad line, a wrong checksum, values out of range) or one of a
// later format version is refused with a reason in *error.
bool parseReplay(const std::string& text, Replay* replay, std::string* error);

bool loadReplay(const std::string& path, Replay* replay, std::string* error);
// Written to a temporary name and renamed, so an interrupted save leaves any earlier file whole.
bool saveReplay(const std::string& path, const Replay& replay, std::string* error);

}  // namespace runner
