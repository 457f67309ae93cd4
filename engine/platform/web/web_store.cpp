// IDBFS mount, load and coalesced write-back. The page's Module.whStore counts finished writes
// (synced) and tells whether one is running (busy, again), for the page and the browser test.
#include "engine/platform/web/web_store.h"

#include <emscripten.h>

#include "engine/base/trace.h"

namespace engine {
namespace web {
namespace {

// Holds the caller's function between mount and the end of the load; null when nobody is waiting.
void (*g_ready)() = nullptr;

// Starts the load and returns before it is done. The path is copied into a script string at once,
// so the caller's buffer need not outlive the call. busy starts true, so syncIdb begins no write
// while the directory is still being filled.
EM_JS(void, mountIdb, (const char* dir), {
    var path = UTF8ToString(dir);
    Module.whStore = {busy : true, again : false, synced : 0, failed : 0};
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.log("STORE: cannot mount the browser's storage at " + path + ": " + e);
    }
    FS.syncfs(
        true, function(err) {
            // A failed load is logged and still reports ready, so the start-up does not hang on
            // it.
            if (err)
                console.log("STORE: cannot read the browser's storage (" + err + "); starting from an empty store");
            Module.whStore.busy = false;
            Module._wh_persistent_dir_ready();
        });
});

EM_JS(void, syncIdb, (), {
    var state = Module.whStore;
    if (!state) return;
    if (state.busy) {
        // However many calls come during a write, they leave one flag: three calls cause a single
        // further write, which carries the latest files.
        state.again = true;
        return;
    }
    var run = function() {
        state.busy = true;
        FS.syncfs(
            false, function(err) {
                if (err) {
                    state.failed++;
                    console.log("STORE: cannot write the browser's storage: " + err);
                } else {
                    state.synced++;
                }
                state.busy = false;
                if (state.again) {
                    state.again = false;
                    run();
                }
            });
    };
    run();
});

}  // namespace

void PersistentDir::mount(const std::string& dir, void (*ready)()) {
    // Set before the load starts, since its completion reads it.
    g_ready = ready;
    mountIdb(dir.c_str());
}

void PersistentDir::persist() { syncIdb(); }

void PersistentDir::persistAfterCommits() {
    static bool installed = false;
    // A second listener would ask for a write twice per commit.
    if (installed) return;
    installed = true;
    trace::addListener([](const std::string& kind, const trace::Fields&) {
        if (kind == "store") persist();
    });
}

}  // namespace web
}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void wh_persistent_dir_ready() {
    if (auto ready = engine::web::g_ready) {
        // Cleared before the call, so ready runs once per mount and may itself mount again without
        // its new function being wiped.
        engine::web::g_ready = nullptr;
        ready();
    }
}
