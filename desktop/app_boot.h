// Puts the engine in its start-up state for one run of the game: where assets are read, where the
// player's data is written, and the fixed seed if one was asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace runner {

// The asset folder: an explicit one, else $WALLHOPPERS_RESOURCES, else the one built in, else
// Resources/ beside the executable's folder. Empty when none exists.
std::string findResourcesDir(const std::string& explicitDir, const char* argv0);

// Makes the directory and the missing ones above it (0700 each); true when it exists afterwards.
bool makeDataDirectory(const std::string& dir);

// Resets the engine (EngineContext::reset), then points it at the assets and the data directory,
// which it creates if needed; false with a log line when it cannot be made.
bool bootEngine(const std::string& resourcesDir, const std::string& dataDir, std::optional<uint64_t> seed);

}  // namespace runner
