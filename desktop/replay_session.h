// Recording the touches a run receives, and feeding a replay's touches back at their steps; both go
// through the event dispatcher's queue, so a replayed touch takes the path a real one took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/options.h"
#include "desktop/replay_file.h"

namespace engine {
class Director;
}

namespace runner {

// Fits the options of the run that plays a replay to it: its seed, frame size and step count (unless
// --frames asks for another). False with a message when a flag contradicts the replay.
bool applyReplayOptions(const Replay& replay, Options* options, std::string* error);

// A seed for a recorded run that was given none (taken from the clock, then written to the replay).
uint64_t freshSeed();

// The stored settings a replay starts from: the game's persisted keys as the store holds them.
std::vector<std::pair<std::string, std::string>> snapshotStore();
// Puts a replay's stored settings into the (fresh) store before the game launches.
void applyReplayStore(const Replay& replay);

class ReplayRecorder {
public:
    // Call after the engine is booted and before the game launches.
    void start(uint64_t seed, int width, int height);
    // Stops recording and writes the file; false with a message in *error.
    bool finish(uint64_t steps, const std::string& path, std::string* error);
    ~ReplayRecorder();

private:
    Replay replay_;
    bool recording_ = false;
};

// The end of a run: "state-hash: <16 hex digits>" on standard output (then "death: CAUSE" when the
// round has ended, with the cause the game gave its death handler), and the recording saved
// (false, with a message on standard error, when it cannot be written).
void reportStateHash(engine::Director* director);
bool finishRecording(ReplayRecorder& recording, uint64_t steps, const std::string& path);

class ReplayPlayer {
public:
    explicit ReplayPlayer(const Replay& replay) : replay_(replay) {}
    // Queues the touches of the step about to run (the Director's next frame).
    void queueNextStep();

private:
    const Replay& replay_;
    size_t next_ = 0;
};

}  // namespace runner
