// Room kept ahead of need in the engine's bookkeeping lists, so that steady play does not allocate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

// Grows the list's capacity, geometrically, so that filling it up to `size` never allocates.
template <class T>
void reserveAhead(std::vector<T>& list, size_t size) {
    if (list.capacity() < size) list.reserve(std::max(size, 2 * list.capacity()));
}

}  // namespace engine
