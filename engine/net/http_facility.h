// The engine's own small HTTP facility (used once per launch for the device report): a request
// object, a response, and a client that sends asynchronously over libcurl and calls back on the
// frame loop. The transport is pluggable (tests).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/ref.h"
#include "engine/net/transfer.h"

namespace engine {
namespace network {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST, PUT, DELETE_ };
    using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;

    static HttpRequest* create() { return createWithInit<HttpRequest>(); }
    bool init() { return true; }

    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    void setRequestData(const char* data, size_t length) { data_.assign(data, data + length); }
    const std::vector<char>& getRequestData() const { return data_; }
    void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    void setResponseCallback(Callback callback) { callback_ = std::move(callback); }
    const Callback& getResponseCallback() const { return callback_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }

private:
    std::string url_;
    Type type_ = Type::GET;
    std::vector<char> data_;
    std::vector<std::string> headers_;
    Callback callback_;
    std::string tag_;
};

class HttpResponse : public Ref {
public:
    static HttpResponse* create(HttpRequest* request);
    bool init(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return request_; }
    bool isSucceed() const { return succeed_; }
    long getResponseCode() const { return responseCode_; }
    const std::vector<char>& getResponseData() const { return data_; }
    const std::string& getErrorBuffer() const { return error_; }

    void setSucceed(bool value) { succeed_ = value; }
    void setResponseCode(long code) { responseCode_ = code; }
    void setResponseData(std::vector<char> data) { data_ = std::move(data); }
    void setErrorBuffer(const std::string& error) { error_ = error; }

private:
    HttpRequest* request_ = nullptr;
    bool succeed_ = false;
    long responseCode_ = 0;
    std::vector<char> data_;
    std::string error_;
};

// Sends requests asynchronously: each transfer runs on a worker thread of its own over plain values
// (engine/net/transfer.h); the answer is handed back through the main-thread queue and the callback
// runs on the frame-loop thread, where the response object is created and released. Worker threads
// are tracked: finished ones are joined on the frame loop, and the client's end (process exit)
// aborts and joins the rest. An engine reset, or the end of a run, abandons the transfers in flight:
// their callbacks never run and their requests are released then.
class HttpClient {
public:
    static HttpClient* getInstance();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Installs the transport used by later sends; null restores libcurl.
    void setTransport(HttpTransport transport);
    // Time-outs of later sends, in seconds (defaults: connect 10, whole transfer 30).
    void setTimeouts(long connectSeconds, long totalSeconds);

    // Frame-loop thread. Retains the request until its callback has run; returns at once.
    void send(HttpRequest* request);
    // Frame-loop thread. Transfers sent and not yet delivered (or abandoned).
    size_t pendingCount() const;
    // Any thread. Worker threads whose transfer has not ended yet (abandoned ones included).
    size_t runningTransfers() const;
    // Frame-loop thread. Waits at most `seconds` for the transfers in flight, then delivers every
    // finished answer. True when nothing is left pending.
    bool waitForPending(double seconds);
    // Frame-loop thread. Runs the callbacks of the answers that have arrived (the main-thread queue
    // calls this; waitForPending too).
    void deliverFinished();
    // Frame-loop thread (the engine reset calls it): aborts every transfer in flight and releases its
    // request; its answer, should it still arrive, is dropped.
    void abandonAll();
    // The same without the reset's log line, for the end of a run that has waited long enough: the
    // aborted workers end soon and are joined when the client ends. Returns how many were pending.
    size_t cancelPending();

    const std::string& lastError() const { return lastError_; }
#ifdef __EMSCRIPTEN__
    // The browser build's fetch call-back: the answer of transfer `id` has arrived.
    void fetchDone(uint64_t id, TransferResult result);
#endif

private:
    HttpClient();
    struct Pending;
    struct Finished;
    struct Worker;
    void reapWorkers();

    HttpTransport transport_;
    long connectTimeout_ = 10;
    long totalTimeout_ = 30;
    uint64_t nextId_ = 1;
    std::string lastError_;

    std::vector<Pending> pending_;  // frame-loop thread only
    std::vector<Worker> workers_;   // frame-loop thread only (and the destructor)

    mutable std::mutex mutex_;  // guards the two below
    std::condition_variable finishedChanged_;
    std::vector<Finished> finished_;
    size_t running_ = 0;
};

}  // namespace network
}  // namespace engine
