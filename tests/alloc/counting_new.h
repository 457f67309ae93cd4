// The allocation checks' counter. Linking counting_new.cpp into a test executable replaces every
// form of the global operator new with one that counts; only those executables may link it.
#pragma once

namespace alloc_count {

// Calls of operator new so far, in any form, on any thread.
long allocations();

}  // namespace alloc_count
