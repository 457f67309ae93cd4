// What a desktop run puts in place of the phone's platform pieces, for the length of one run: the
// Java-less bridge with its on-screen toast, the analytics file in the data directory, and the
// report server given on the command line. Restores the defaults when it ends.
#pragma once

#include "desktop/options.h"

namespace runner {

class DesktopPlatform {
public:
    explicit DesktopPlatform(const Options& options);
    ~DesktopPlatform();
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

private:
    bool reportUrlChanged_ = false;
    std::string previousReportUrl_;
};

// Waits (at most `seconds` in all) for the HTTP transfers still in flight and delivers their answers;
// those that do not finish in time are cancelled and freed, with one log line.
void waitForTransfers(double seconds = 10.0);

}  // namespace runner
