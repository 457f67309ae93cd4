// The run's own log lines.
#include "desktop/run_log.h"

#include "engine/base/log.h"
#include "engine/store/user_default.h"

#ifndef WALLHOPPERS_VERSION
// Must be a string literal: logStarted joins it to the text around it at compile time, which a
// variable would not allow.
#define WALLHOPPERS_VERSION "unknown"
#endif

namespace runner {

void logStarted(const char* how, const std::string& dataDir, const char* whose) {
    engine::log("wallhoppers " WALLHOPPERS_VERSION " started (%s): data directory %s (%s)", how, dataDir.c_str(),
                whose);
}

void logBackends(const std::string& renderer, const std::string& audio) {
    engine::log("Renderer: %s; audio: %s", renderer.c_str(), audio.c_str());
}

// Reports on a save already attempted; it writes no settings itself.
void logSaved(const char* when) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    std::string path = engine::UserDefault::getStorePath();
    size_t count = store->valueCount();
    // The order of the tests decides the message: a read-only store is reported as such even if it
    // also has unwritten changes, and only a store that passes all three tests is logged as saved.
    if (store->isReadOnly()) {
        engine::log("Not saved %s: %s cannot be written (%zu settings in memory)", when, path.c_str(), count);
    } else if (!store->isPersistent()) {
        engine::log("Not saved %s: the settings are kept in memory only (%zu of them)", when, count);
    } else if (store->hasUnwrittenChanges()) {
        engine::log("Not saved %s: the write to %s failed; the changes are kept and retried", when, path.c_str());
    } else {
        engine::log("Saved %s: %zu settings in %s", when, count, path.c_str());
    }
}

void logQuit(int exitCode) { engine::log("wallhoppers quits (exit status %d)", exitCode); }

}  // namespace runner
