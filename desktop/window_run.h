// The windowed game: an SDL window, the GL renderer and the mixer, fixed 1/60 s logic steps with
// real time accumulated, one draw per displayed frame.
#pragma once

#include "desktop/options.h"
#include "desktop/replay_file.h"

namespace runner {

// Returns the process exit code. Needs a build with the desktop backend.
// With a replay, its touches are fed at their steps (in a window, in place of the player's).
int runWindowed(const Options& options, const Replay* replay = nullptr);

}  // namespace runner
