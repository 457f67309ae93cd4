// The abort goes to the page's request object, which emscripten keeps in Fetch.xhrs by the fetch's id
// (counted from 1).
#include "engine/platform/web/fetch_limit.h"

#include <emscripten/em_js.h>

// clang-format off
EM_JS(void, wh_abort_fetch_request, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (xhr) xhr.abort();
});
// clang-format on

namespace engine {
namespace web {

bool abortFetchPastLimit(emscripten_fetch_t* fetch, size_t limit) {
    uint64_t received = fetch->dataOffset + fetch->numBytes;
    if (received <= limit && fetch->totalBytes <= limit) return false;
    wh_abort_fetch_request(fetch->id);
    return true;
}

}  // namespace web
}  // namespace engine
