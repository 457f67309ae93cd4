// The windowed game: an SDL window, the GL renderer and the mixer, fixed 1/60 s logic steps with
// real time accumulated, one draw per displayed frame.
#pragma once

#include "desktop/options.h"

namespace runner {

// Returns the process exit code. Needs a build with the desktop backend.
int runWindowed(const Options& options);

}  // namespace runner
