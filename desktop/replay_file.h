// The replay file: what a run needs to be played again step for step (format version, seed, frame
// size, the stored settings it started from, every touch with its step, phase and design point, and
// the number of steps), as checked text. The check finds damage, not forgery: anyone can re-sign an
// edited file, so every count is bounded by what a real run holds and a file past a bound is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/input_limits.h"

namespace runner {

struct ReplayTouch {
    uint64_t step = 0;  // the step (from 1) that delivers it
    char phase = 'b';   // b began, m moved, e ended, c cancelled
    int id = 0;
    float x = 0, y = 0;  // design point, kept exactly
};

struct Replay {
    static constexpr int kVersion = 1;
    // The file itself, checked before it is read.
    static constexpr size_t kMaxBytes = engine::limits::kMaxReplayBytes;
    // 24 hours of play at 60 steps a second.
    static constexpr uint64_t kMaxSteps = 24ull * 60 * 60 * 60;
    // A window delivers a step's input in that step: a 1000 Hz mouse and ten fingers give a few
    // dozen; this also holds the backlog of a window that stalled for seconds.
    static constexpr size_t kMaxTouchesPerStep = 4096;
    // The game keeps seven settings; each key and value is short Base64 text.
    static constexpr size_t kMaxStoreRecords = 64;
    static constexpr size_t kMaxStoreTextBytes = 4096;

    uint64_t seed = 0;
    int width = 600, height = 900;
    // Stored key and value texts as the settings store held them at the start.
    std::vector<std::pair<std::string, std::string>> store;
    std::vector<ReplayTouch> touches;  // in step order
    uint64_t steps = 0;
};

std::string formatReplay(const Replay& replay);
// Replay text with its check line appended (what formatReplay ends with).
std::string withCheck(std::string text);
// Reads replay text. A damaged file (a bad line, a wrong checksum, values out of range, a count past
// a bound above) or one of a later format version is refused with a reason in *error.
bool parseReplay(const std::string& text, Replay* replay, std::string* error);
// Whether a replay keeps within the bounds above; the reason in *error when not.
bool replayFits(const Replay& replay, std::string* error);

// Only a regular file of at most kMaxBytes is read (its size is checked first, and a FIFO or device
// is refused without waiting on it or reading from it).
bool loadReplay(const std::string& path, Replay* replay, std::string* error);
// Refuses a replay past a bound (it could not be read back); otherwise written to a temporary name
// and renamed, so an interrupted save leaves any earlier file whole.
bool saveReplay(const std::string& path, const Replay& replay, std::string* error);

}  // namespace runner
