// Puts the engine in its start-up state for one run of the game: where assets are read, where the
// player's data is written, and the fixed seed if one was asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace runner {

// The running executable's path (/proc/self/exe), else argv0 as given.
std::string executablePath(const char* argv0);

// The asset folder: an explicit one, else $WALLHOPPERS_RESOURCES, else share/wallhoppers/ beside
// the executable's bin/ (an installed copy), else the one built in, else a Resources/ up to three
// folders above the executable. Empty when none exists.
std::string findResourcesDir(const std::string& explicitDir, const std::string& exePath);

// Makes the directory and the missing ones above it (0700 each); true when it exists afterwards.
bool makeDataDirectory(const std::string& dir);

// Resets the engine (EngineContext::reset), then points it at the assets and the data directory,
// which it creates if needed; false with a log line when it cannot be made.
bool bootEngine(const std::string& resourcesDir, const std::string& dataDir, std::optional<uint64_t> seed);

}  // namespace runner
