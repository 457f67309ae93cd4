// The engine HTTP facility in the browser: the same client over the page's fetch (emscripten_fetch),
// without threads. Transfers run in the browser; their answers arrive on the page's own thread, which
// is the frame loop's, and are delivered at the next step through the main-thread queue as on the
// desktop. A transport set by a caller runs at once on the frame loop.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "engine/net/http_facility.h"
#include "engine/platform/web/fetch_limit.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"

namespace engine {
namespace network {

struct HttpClient::Pending {
    uint64_t id;
    HttpRequest* request;  // retained
};

struct HttpClient::Finished {
    uint64_t id;
    TransferResult result;
};

struct HttpClient::Worker {};

HttpResponse* HttpResponse::create(HttpRequest* request) { return createWithInit<HttpResponse>(request); }

bool HttpResponse::init(HttpRequest* request) {
    request_ = request;
    if (request_) request_->retain();
    return true;
}

HttpResponse::~HttpResponse() {
    if (request_) request_->release();
}

namespace {

const char* methodName(HttpRequest::Type type) {
    switch (type) {
        case HttpRequest::Type::GET:
            return "GET";
        case HttpRequest::Type::POST:
            return "POST";
        case HttpRequest::Type::PUT:
            return "PUT";
        case HttpRequest::Type::DELETE_:
            return "DELETE";
    }
    return "GET";
}

bool isHttpUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// The client a fetch belongs to and its id: fetch call-backs carry one pointer.
struct FetchTag {
    HttpClient* client;
    uint64_t id;
};

}  // namespace

// Called from the fetch call-backs (the page's thread).
void fetchFinished(emscripten_fetch_t* fetch);
void fetchProgress(emscripten_fetch_t* fetch);

HttpClient* HttpClient::getInstance() {
    static HttpClient client;
    return &client;
}

HttpClient::HttpClient() {
    (void)Director::getMainThreadQueue();
    Director::addResetHook([this] { abandonAll(); });
}

HttpClient::~HttpClient() {}

void HttpClient::setTransport(HttpTransport transport) { transport_ = std::move(transport); }

void HttpClient::setTimeouts(long connectSeconds, long totalSeconds) {
    connectTimeout_ = connectSeconds;
    totalTimeout_ = totalSeconds;
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    request->retain();
    uint64_t id = nextId_++;
    pending_.push_back({id, request});
    auto finish = [this, id](TransferResult result) {
        finished_.push_back({id, std::move(result)});
        Director::getMainThreadQueue().post([this] { deliverFinished(); });
    };

    if (transport_) {
        TransferRequest plain;
        plain.url = request->getUrl();
        plain.body = request->getRequestData();
        plain.headers = request->getHeaders();
        std::atomic<bool> abort{false};
        finish(transport_(plain, abort));
        return;
    }
    if (!isHttpUrl(request->getUrl())) {
        TransferResult result;
        result.error = "only http and https URLs are sent";
        finish(std::move(result));
        return;
    }

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, methodName(request->getRequestType()), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1L, totalTimeout_)) * 1000UL;
    // "Name: value" lines become the name, value pairs fetch wants; the strings live to the call's end.
    std::vector<std::string> parts;
    for (const std::string& line : request->getHeaders()) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        size_t start = line.find_first_not_of(' ', colon + 1);
        parts.push_back(line.substr(0, colon));
        parts.push_back(start == std::string::npos ? "" : line.substr(start));
    }
    std::vector<const char*> headers;
    for (const std::string& part : parts) headers.push_back(part.c_str());
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    const std::vector<char>& body = request->getRequestData();
    if (!body.empty()) {
        attr.requestData = body.data();
        attr.requestDataSize = body.size();
    }
    attr.userData = new FetchTag{this, id};
    attr.onsuccess = fetchFinished;
    attr.onerror = fetchFinished;
    attr.onprogress = fetchProgress;
    ++running_;
    // The answer may come back at once (a refused address): fetchDone handles it either way.
    emscripten_fetch(&attr, request->getUrl().c_str());
}

// An answer past the limit fails here, as the desktop's transfer stops: no data, and no finish call-back
// (the fetch closes without its tag).
void fetchProgress(emscripten_fetch_t* fetch) {
    auto* tag = static_cast<FetchTag*>(fetch->userData);
    if (!tag || !web::abortFetchPastLimit(fetch, limits::kMaxAnswerBytes)) return;
    log("NET: the answer from %s passed its body limit of %zu bytes; the transfer is stopped", fetch->url,
        limits::kMaxAnswerBytes);
    TransferResult result;
    result.responseCode = fetch->status;
    result.error = "Failure writing output to destination (the answer passed " +
                   std::to_string(limits::kMaxAnswerBytes) + " bytes)";
    fetch->userData = nullptr;
    tag->client->fetchDone(tag->id, std::move(result));
    delete tag;
    emscripten_fetch_close(fetch);
}

void fetchFinished(emscripten_fetch_t* fetch) {
    auto* tag = static_cast<FetchTag*>(fetch->userData);
    if (!tag) return;  // stopped at its limit, already reported
    TransferResult result;
    result.responseCode = fetch->status;
    // Progress events are spaced out: an answer can arrive whole before one has seen it pass the limit.
    if (fetch->numBytes > limits::kMaxAnswerBytes) {
        log("NET: the answer from %s passed its body limit of %zu bytes; it is dropped", fetch->url,
            limits::kMaxAnswerBytes);
        result.error = "Failure writing output to destination (the answer passed " +
                       std::to_string(limits::kMaxAnswerBytes) + " bytes)";
    } else if (fetch->data && fetch->numBytes > 0) {
        result.data.assign(fetch->data, fetch->data + fetch->numBytes);
    }
    result.succeed = result.error.empty() && fetch->status >= 200 && fetch->status < 300;
    if (!result.succeed && result.error.empty()) {
        result.error = fetch->status == 0 ? "no answer (network error, refused or timed out)"
                                          : "HTTP status " + std::to_string(fetch->status);
    }
    tag->client->fetchDone(tag->id, std::move(result));
    delete tag;
    emscripten_fetch_close(fetch);
}

void HttpClient::fetchDone(uint64_t id, TransferResult result) {
    if (running_ > 0) --running_;
    finished_.push_back({id, std::move(result)});
    Director::getMainThreadQueue().post([this] { deliverFinished(); });
}

size_t HttpClient::pendingCount() const { return pending_.size(); }

size_t HttpClient::runningTransfers() const { return running_; }

bool HttpClient::waitForPending(double) {
    // A page cannot block for an answer: what has arrived is delivered.
    deliverFinished();
    return pending_.empty();
}

void HttpClient::deliverFinished() {
    std::vector<Finished> arrived;
    arrived.swap(finished_);
    for (Finished& item : arrived) {
        auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == item.id; });
        if (it == pending_.end()) continue;  // abandoned at a reset
        HttpRequest* request = it->request;
        pending_.erase(it);

        auto* response = new HttpResponse();
        response->init(request);
        response->setSucceed(item.result.succeed);
        response->setResponseCode(item.result.responseCode);
        response->setResponseData(std::move(item.result.data));
        response->setErrorBuffer(item.result.error);
        lastError_ = item.result.error;
        HttpRequest::Callback callback = request->getResponseCallback();
        if (callback) callback(this, response);
        response->release();
        request->release();
    }
}

void HttpClient::abandonAll() {
    std::vector<Pending> abandoned;
    abandoned.swap(pending_);
    finished_.clear();
    // The fetches themselves finish in the browser; their answers then find no pending entry.
    if (!abandoned.empty()) log("NET: %zu HTTP request(s) abandoned by the engine reset", abandoned.size());
    for (Pending& p : abandoned) p.request->release();
}

void HttpClient::reapWorkers() {}

}  // namespace network
}  // namespace engine
