// The game's own HTTP client in the browser build: the same interface over the page's fetch
// (emscripten_fetch), without threads. Queued requests go one at a time in order, as the desktop's
// worker thread sends them; immediate ones at once. Answers arrive on the page's thread and are
// delivered through the main-thread queue at the next step. The browser keeps the cookies and
// checks certificates itself; multipart form posts are not sent from the page (one log line).
#include <emscripten/fetch.h>

#include <cstring>
#include <deque>
#include <string>

#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "engine/platform/web/fetch_limit.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "net/CHttpClient.h"

namespace {

CHttpClient* g_instance = nullptr;

void deliver(CHttpClient* client, CHttpResponse* response) {
    CHttpRequest* request = response->getCHttpRequest();
    if (client) {
        if (const auto& callback = request->getCallback()) {
            callback(client, response);
        } else if (request->getTarget() && request->getSelector()) {
            (request->getTarget()->*request->getSelector())(client, response);
        }
    }
    response->release();
    request->release();
}

const char* methodName(CHttpRequest::Type type) {
    switch (type) {
        case CHttpRequest::Type::GET:
            return "GET";
        case CHttpRequest::Type::POST:
            return "POST";
        case CHttpRequest::Type::PUT:
            return "PUT";
        case CHttpRequest::Type::DELETE:
            return "DELETE";
        default:
            return nullptr;
    }
}

}  // namespace

// The queue of the ordered path and the transfer in flight.
struct HttpWorker {
    std::deque<CHttpResponse*> queued;
    bool busy = false;
    CHttpClient* client = nullptr;  // null once the client is destroyed
};

namespace {

struct Transfer {
    CHttpResponse* response;
    std::shared_ptr<HttpWorker> worker;  // set for the ordered path
};

void startNext(const std::shared_ptr<HttpWorker>& worker, int connectTimeout, int readTimeout);

// Hands the response to the frame loop and lets the ordered path send its next request.
void complete(CHttpResponse* response, const std::shared_ptr<HttpWorker>& worker) {
    engine::Director::getMainThreadQueue().post([response] { deliver(g_instance, response); });
    if (worker) {
        worker->busy = false;
        if (worker->client) {
            startNext(worker, worker->client->getTimeoutForConnect(), worker->client->getTimeoutForRead());
        }
    }
}

// An answer past the limit fails here, as the desktop's transfer stops: code -1, nothing kept, and no
// finish call-back (the fetch closes without its transfer).
void progressed(emscripten_fetch_t* fetch) {
    auto* transfer = static_cast<Transfer*>(fetch->userData);
    if (!transfer || !engine::web::abortFetchPastLimit(fetch, engine::limits::kMaxAnswerBytes)) return;
    engine::log("NET: the answer from %s passed its body limit of %zu bytes; the transfer is stopped", fetch->url,
                engine::limits::kMaxAnswerBytes);
    CHttpResponse* response = transfer->response;
    response->setSucceed(false);
    response->setResponseCode(-1);
    std::string error = "Failure writing output to destination (the answer passed " +
                        std::to_string(engine::limits::kMaxAnswerBytes) + " bytes)";
    response->setErrorBuffer(error.c_str());
    std::shared_ptr<HttpWorker> worker = transfer->worker;
    fetch->userData = nullptr;
    delete transfer;
    emscripten_fetch_close(fetch);
    complete(response, worker);
}

void finished(emscripten_fetch_t* fetch) {
    auto* transfer = static_cast<Transfer*>(fetch->userData);
    if (!transfer) return;  // stopped at its limit, already reported
    CHttpResponse* response = transfer->response;
    response->setResponseCode(fetch->status > 0 ? long(fetch->status) : -1);
    size_t headerLength = emscripten_fetch_get_response_headers_length(fetch);
    // Progress events are spaced out: an answer can arrive whole before one has seen it pass the limit.
    if (fetch->numBytes > engine::limits::kMaxAnswerBytes || headerLength > engine::limits::kMaxHeaderBytes) {
        engine::log("NET: the answer from %s passed its size limits; it is dropped", fetch->url);
        response->setSucceed(false);
        response->setResponseCode(-1);
        response->setErrorBuffer("Failure writing output to destination (the answer passed its size limits)");
        std::shared_ptr<HttpWorker> worker = transfer->worker;
        delete transfer;
        emscripten_fetch_close(fetch);
        complete(response, worker);
        return;
    }
    if (fetch->data && fetch->numBytes > 0) {
        response->getResponseData()->assign(fetch->data, fetch->data + fetch->numBytes);
    }
    if (headerLength > 0) {
        std::vector<char> headers(headerLength + 1);
        emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
        response->getResponseHeader()->assign(headers.begin(), headers.begin() + headerLength);
    }
    // As on the desktop: a 2xx answer is a success, any other answer or none a failure.
    bool succeeded = fetch->status >= 200 && fetch->status <= 299;
    response->setSucceed(succeeded);
    std::string error = succeeded           ? ""
                        : fetch->status > 0 ? "HTTP status " + std::to_string(fetch->status)
                                            : "no answer (network error, refused or timed out)";
    response->setErrorBuffer(error.c_str());
    std::shared_ptr<HttpWorker> worker = transfer->worker;
    delete transfer;
    emscripten_fetch_close(fetch);
    complete(response, worker);
}

void failAtOnce(CHttpResponse* response, const char* why) {
    response->setSucceed(false);
    response->setResponseCode(-1);
    response->setErrorBuffer(why);
    engine::Director::getMainThreadQueue().post([response] { deliver(g_instance, response); });
}

// False when the request cannot be sent from the page; its response is then already on its way.
bool startFetch(CHttpResponse* response, const std::shared_ptr<HttpWorker>& worker, int connectTimeout,
                int readTimeout) {
    CHttpRequest* request = response->getCHttpRequest();
    const char* method = methodName(request->getRequestType());
    if (!method) {
        if (request->getRequestType() == CHttpRequest::Type::POST_FORM) {
            engine::log("NET: form posts are not sent from the browser build (%s)", request->getUrl());
        } else {
            engine::log("NET: request of unknown type %d to %s not sent", int(request->getRequestType()),
                        request->getUrl());
        }
        failAtOnce(response, "not sent from the browser build");
        return false;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, method, sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The leaderboard is on another origin: its session cookie goes along and is kept (with CORS).
    attr.withCredentials = EM_TRUE;
    // GET and POST are bounded by the connect time-out, the others by the read time-out.
    bool shortBound =
        request->getRequestType() == CHttpRequest::Type::GET || request->getRequestType() == CHttpRequest::Type::POST;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1, shortBound ? connectTimeout : readTimeout)) * 1000UL;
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
    if (request->getRequestDataSize() > 0) {
        attr.requestData = request->getRequestData();
        attr.requestDataSize = request->getRequestDataSize();
    }
    attr.userData = new Transfer{response, worker};
    attr.onsuccess = finished;
    attr.onerror = finished;
    attr.onprogress = progressed;
    emscripten_fetch(&attr, request->getUrl());
    return true;
}

void startNext(const std::shared_ptr<HttpWorker>& worker, int connectTimeout, int readTimeout) {
    while (!worker->busy && !worker->queued.empty()) {
        CHttpResponse* response = worker->queued.front();
        worker->queued.pop_front();
        worker->busy = startFetch(response, worker, connectTimeout, readTimeout);
    }
}

}  // namespace

CHttpClient* CHttpClient::getInstance() {
    if (!g_instance) g_instance = new CHttpClient();
    return g_instance;
}

CHttpClient* CHttpClient::peekInstance() { return g_instance; }

void CHttpClient::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

CHttpClient::CHttpClient() = default;

CHttpClient::~CHttpClient() {
    if (!worker_) return;
    // Requests still waiting are released without a call-back; the one in flight finishes in the
    // browser and is released the same way.
    worker_->client = nullptr;
    for (CHttpResponse* response : worker_->queued) {
        engine::Director::getMainThreadQueue().post([response] { deliver(nullptr, response); });
    }
    worker_->queued.clear();
}

void CHttpClient::lazyInitThreadSemphore() {
    if (worker_) return;
    worker_ = std::make_shared<HttpWorker>();
    worker_->client = this;
}

void CHttpClient::send(CHttpRequest* request) {
    if (!request) return;
    lazyInitThreadSemphore();
    request->retain();
    worker_->queued.push_back(new CHttpResponse(request));
    startNext(worker_, connectTimeout_, readTimeout_);
}

void CHttpClient::sendImmediate(CHttpRequest* request) {
    if (!request) return;
    request->retain();
    startFetch(new CHttpResponse(request), nullptr, connectTimeout_, readTimeout_);
}

void CHttpClient::enableCookies(const char* cookieFile) {
    // The browser keeps the page's cookies; the name is kept for callers that ask for it.
    cookieFile_ = cookieFile ? cookieFile : "cookieFile.txt";
}

void CHttpClient::dispatchResponseCallbacks() {}
