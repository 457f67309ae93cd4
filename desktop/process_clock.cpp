// The start-up clock.
#include "desktop/process_clock.h"

#include <chrono>

namespace runner {
namespace {

// Fixes a start point during static initialisation; later calls subtract it on a clock unaffected
// by wall-time changes.
const std::chrono::steady_clock::time_point kStarted = std::chrono::steady_clock::now();

}  // namespace

double millisecondsSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStarted).count();
}

}  // namespace runner
