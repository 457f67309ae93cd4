// The draw behind a new guest's built-in head, from a generator of its own: the C library's one is
// seeded by nothing on the phone (every guest would get the same head) and feeds the death's shake,
// so a guest made at launch would move a seeded round's shake. The round's GameRandom is not touched.
#pragma once

#include <cstdint>
#include <optional>

namespace guesthead {

// Starts a launch's sequence: from the seed when one is given (--seed, tests), else from a random
// source at the first draw.
void reseed(std::optional<uint64_t> seed);
// A value in [0, 1).
double next();

}  // namespace guesthead
