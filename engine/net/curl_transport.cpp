// One transfer with libcurl: a move-only owner for the easy handle and the header list, time-outs,
// an abort check from the progress callback, and the outcome as plain values.
#include "engine/net/curl_transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "engine/base/input_limits.h"
#include "engine/base/log.h"

namespace engine {
namespace network {
namespace {

// Runs one HTTP exchange to its end on the calling thread and folds the outcome into a
// TransferResult. performCurlTransfer sets up an easy handle, and while curl_easy_perform blocks,
// libcurl calls back into appendBody, countHeader and checkAbort. The first two share one Received
// on the stack, whose body pointer leads straight into the result; checkAbort reads a flag that
// another thread may set. Whatever the handle points to must therefore outlive the perform call.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The body so far and what it may grow to; the header lines are only counted. Returning short makes
// libcurl end the transfer with its write error.
struct Received {
    std::vector<char>* body;
    size_t headerBytes = 0;
    const char* over = nullptr;  // the limit passed: "body" or "header"
    size_t limit = 0;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* in = static_cast<Received*>(user);
    size_t bytes = size * count;
    // Subtracting from the limit avoids a sum that could wrap, and works because the body never
    // grows past the limit. Were the limit 100 with 90 bytes held, a block of 10 would be kept and
    // one of 11 refused whole.
    if (bytes > limits::kMaxAnswerBytes - in->body->size()) {
        in->over = "body";
        in->limit = limits::kMaxAnswerBytes;
        return 0;
    }
    in->body->insert(in->body->end(), data, data + bytes);
    return bytes;
}

size_t countHeader(char*, size_t size, size_t count, void* user) {
    auto* in = static_cast<Received*>(user);
    size_t bytes = size * count;
    in->headerBytes += bytes;
    if (in->headerBytes > limits::kMaxHeaderBytes) {
        in->over = "header";
        in->limit = limits::kMaxHeaderBytes;
        return 0;
    }
    return bytes;
}

// Non-zero makes curl_easy_perform return with an aborted-by-callback error. libcurl calls this
// about once a second when idle, so an abort can take that long to be noticed.
int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TransferResult performCurlTransfer(const TransferRequest& request, const std::atomic<bool>& abort) {
    initCurlOnce();
    TransferResult result;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        result.error = "cannot start a transfer (curl_easy_init failed)";
        return result;
    }
    CURL* h = easy.get();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Signals cannot reach a worker thread safely; time-outs then rely on curl's own clock.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, request.totalTimeoutSeconds);
    Received received{&result.data};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, countHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &received);
    // Progress calls are off by default; without this, checkAbort would never run.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &abort);

    curl_slist* list = nullptr;
    for (const std::string& header : request.headers) {
        // A failed append returns null and leaves the old list intact, so storing the result
        // straight into list would lose the nodes built so far.
        curl_slist* grown = curl_slist_append(list, header.c_str());
        if (!grown) break;  // out of memory: send what was built
        list = grown;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers(list);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    // An empty vector may give a null pointer, and for a POST libcurl would then ask its read
    // callback for the body.
    const char* body = request.body.empty() ? "" : request.body.data();
    auto bodySize = static_cast<curl_off_t>(request.body.size());
    switch (request.method) {
        case Method::GET:
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
            break;
        case Method::POST:
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body);
            break;
        case Method::PUT:
            // POSTFIELDS makes this a POST inside libcurl; the custom request swaps only the verb
            // on the wire.
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body);
            break;
        case Method::DELETE_:
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
    }

    CURLcode code = curl_easy_perform(h);
    // Read even after a failure: a transfer cut off in the body can carry code 200 with succeed
    // still false.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.responseCode);
    if (code != CURLE_OK) {
        result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        if (received.over) {
            log("NET: the answer from %s passed its %s limit of %zu bytes; the transfer is stopped (%s)",
                request.url.c_str(), received.over, received.limit, result.error.c_str());
            std::vector<char>().swap(result.data);
        }
        return result;
    }
    // 204 passes; 302 fails, since redirects are not followed. The body of such a refused answer
    // stays in result.data.
    if (result.responseCode < 200 || result.responseCode > 299) {
        result.error = "the server answered HTTP " + std::to_string(result.responseCode);
        return result;
    }
    result.succeed = true;
    return result;
}

}  // namespace network
}  // namespace engine
