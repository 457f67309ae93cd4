// The runner's last line of defence: an exception that nothing caught, on any thread, ends the run
// with one line on standard error naming what the run was doing and the exception, and exit status 2.
#pragma once

#include <functional>

namespace runner {

// What the run is doing now, for that line ("reading the replay"); the text must outlive the run.
void setRunStage(const char* stage);

// Runs body on this thread (the one the line calls the main thread); an exception escaping it is
// reported and gives 2.
int runReportingUnexpected(const std::function<int()>& body);

// From now on std::terminate (an exception leaving a thread's function or a noexcept one) reports
// in the same way and ends the process with status 2 instead of aborting.
void reportUnexpectedOnTerminate();

}  // namespace runner
