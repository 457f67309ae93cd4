// The guest head's own generator: a GameRandom seeded once per launch.
#include "sns/GuestHead.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <random>

#include "game/GameRandom.h"

namespace guesthead {
namespace {

std::mutex gMutex;
GameRandom gRandom;
bool gSeeded = false;

// Spreads neighbouring seeds (1, 2, 3 …) over the generator's whole seed range.
uint64_t mix(uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

uint64_t launchEntropy() {
    uint64_t value = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        value ^= (uint64_t(device()) << 32) | device();
    } catch (const std::exception&) {
        // No random source: the clock alone still differs from launch to launch.
    }
    return value;
}

}  // namespace

void reseed(std::optional<uint64_t> seed) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSeeded = seed.has_value();
    if (seed) gRandom.seed(mix(*seed));
}

double next() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gSeeded) {
        gRandom.seed(mix(launchEntropy()));
        gSeeded = true;
    }
    return gRandom.next() / 2147483648.0;
}

}  // namespace guesthead
