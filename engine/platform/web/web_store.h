// The player's data in the browser: the data directory is an IndexedDB-backed folder (IDBFS). It is
// loaded from the browser's database before the game starts, and written back after every commit of
// the settings store and when the page goes to the background, so a reload or a closed tab keeps it.
#pragma once

#include <string>

namespace engine {
namespace web {

class PersistentDir {
public:
    // Mounts `dir` and loads what the browser kept; `ready` runs once that is done (or failed, with
    // one "STORE: ..." line: the game then starts with what the folder has, and still saves).
    static void mount(const std::string& dir, void (*ready)());
    // Writes the folder back to the browser's database; calls made while a write runs are joined
    // into one more write after it.
    static void persist();
    // Persists after every commit of the settings store (its "store" trace events).
    static void persistAfterCommits();
};

}  // namespace web
}  // namespace engine
