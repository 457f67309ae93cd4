// The headless game: launch, N fixed steps with scripted taps and scene dumps, then the save that
// leaving the app triggers.
#pragma once

#include "desktop/options.h"

namespace runner {

// Returns the process exit code.
int runHeadless(const Options& options);

}  // namespace runner
