// The headless game: launch, N fixed steps with scripted taps and scene dumps, then the save that
// leaving the app triggers.
#pragma once

#include "desktop/options.h"
#include "desktop/replay_file.h"

namespace runner {

// Returns the process exit code.
// With a replay, its touches are fed at their steps (in a window, in place of the player's).
int runHeadless(const Options& options, const Replay* replay = nullptr);

// The display of a headless run, on the director before the launch: a view of this frame size laid
// out as the window lays out one of its size. The bot opens the same, so its rounds replay.
void openHeadlessDisplay(int width, int height);

}  // namespace runner
