// The game scene's pseudo-random generator: seeded once per scene from the time in seconds, unless a
// fixed seed was injected (tests, replays, --seed), so the same seed and taps give the same round.
#pragma once

#include <cstdint>
#include <optional>

class GameRandom {
public:
    // Seeds from the injected seed when one is set, else from the current time in seconds.
    void seedFromClock();
    void seed(uint64_t value);
    // A non-negative 31-bit number.
    int next();
    // a + next() mod (b - a + 1).
    int range(int a, int b) { return a + next() % (b - a + 1); }

    static void setSeedOverride(std::optional<uint64_t> seed);
    static std::optional<uint64_t> seedOverride();

private:
    uint64_t state_ = 0x1234ABCD330EULL;
};
