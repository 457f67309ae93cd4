// One number for the state of the game at the end of a run (--state-hash): equal numbers after
// the same replay show that the run was reproduced.
#pragma once

#include <cstdint>

namespace engine {
class Director;
}

namespace runner {

// FNV-1a 64 over the game layer and every node under it (type, the shaft's object classes by name, name, tag, position, rotation,
// scale, visibility, drawing order), the round's fields (speeds, height, score, coins, flags) and
// the shared settings (mode, power-up flags, deaths, best distances, coin total). Floats enter
// bit for bit. 0 when the running scene has no game layer.
uint64_t stateHash(engine::Director* director);

}  // namespace runner
