// Stops a page fetch whose answer grows past a limit. The fetches load to memory, so the only place to
// stop one is its progress call-back; this emscripten's emscripten_fetch_close only forgets a running
// request (the browser would go on loading it, and its end would write into the freed fetch), so the
// browser's request itself is aborted first.
#pragma once

#include <emscripten/fetch.h>

#include <cstddef>

namespace engine {
namespace web {

// From a fetch's progress call-back: true when the answer, as received or as announced, has passed
// `limit` bytes; the browser's request is then aborted and no success or error call-back follows from
// it. The caller reports the failure and closes the fetch.
bool abortFetchPastLimit(emscripten_fetch_t* fetch, size_t limit);

}  // namespace web
}  // namespace engine
