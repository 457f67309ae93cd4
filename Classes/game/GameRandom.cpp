// A 48-bit linear congruential generator with the classic drand48 constants.
#include "game/GameRandom.h"

#include <ctime>

namespace {
// Produces pseudo-random numbers from a 48-bit state; one seed shared by all generators, when set,
// replaces the clock in seedFromClock.
std::optional<uint64_t>& injected() {
    static std::optional<uint64_t> seed;
    return seed;
}
}  // namespace

void GameRandom::setSeedOverride(std::optional<uint64_t> seed) { injected() = seed; }
std::optional<uint64_t> GameRandom::seedOverride() { return injected(); }

void GameRandom::seedFromClock() { seed(injected() ? *injected() : static_cast<uint64_t>(std::time(nullptr))); }

// Only the low 32 bits count: seed 1 gives state 0x1330E.
void GameRandom::seed(uint64_t value) { state_ = ((value & 0xFFFFFFFFULL) << 16) | 0x330EULL; }

int GameRandom::next() {
    state_ = (state_ * 0x5DEECE66DULL + 0xBULL) & ((1ULL << 48) - 1);
    // Dropping 17 of 48 bits leaves 31, so the int is never negative.
    return static_cast<int>(state_ >> 17);
}
