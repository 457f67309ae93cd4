// Time since the process started (since its static objects were made, a few milliseconds after
// exec), for start-up figures in the log.
#pragma once

namespace runner {

double millisecondsSinceStart();

}  // namespace runner
