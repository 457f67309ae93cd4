// The engine HTTP facility: tracked worker threads over plain values; engine objects stay on the
// frame-loop thread.
#include "engine/net/http_facility.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "engine/base/log.h"
#include "engine/net/curl_transport.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"

namespace engine {
namespace network {

// Carries a request from the frame loop to a worker thread and its answer back. send copies the
// request into plain values, files a Pending under a fresh id and starts a thread; the thread runs
// the transport, stores a Finished with that id and posts deliverFinished, which finds the
// Pending, runs the callback and releases the request. The workers share finished_ and running_
// with the frame loop under mutex_, while pending_ stays on the frame loop. Cancelling removes the
// Pending, so a late answer matches no id and is dropped.
struct HttpClient::Pending {
    uint64_t id;
    HttpRequest* request;  // retained
    std::shared_ptr<std::atomic<bool>> abort;
};

struct HttpClient::Finished {
    uint64_t id;
    TransferResult result;
};

// The flags are shared pointers because the entry may move when the vector grows while the thread
// still uses them. Pending holds the same abort flag, but the destructor needs it here for
// transfers already cancelled.
struct HttpClient::Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
    std::shared_ptr<std::atomic<bool>> abort;
};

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

Method methodOf(HttpRequest::Type type) {
    switch (type) {
        case HttpRequest::Type::GET:
            return Method::GET;
        case HttpRequest::Type::POST:
            return Method::POST;
        case HttpRequest::Type::PUT:
            return Method::PUT;
        case HttpRequest::Type::DELETE_:
            return Method::DELETE_;
    }
    return Method::GET;
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    static HttpClient client;
    return &client;
}

HttpClient::HttpClient() {
    initCurlOnce();
    // The queue must outlive this client's workers; it is never destroyed, but make sure it exists.
    (void)Director::getMainThreadQueue();
    Director::addResetHook([this] { abandonAll(); });
}

HttpClient::~HttpClient() {
    // All flags are raised before the first join, so the workers wind down side by side. The joins
    // must come before the members die, because a running worker still uses mutex_ and finished_.
    for (Worker& worker : workers_) worker.abort->store(true);
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
    // Requests still held are not released here: at process exit the engine may be gone already.
}

void HttpClient::setTransport(HttpTransport transport) { transport_ = std::move(transport); }

void HttpClient::setTimeouts(long connectSeconds, long totalSeconds) {
    connectTimeout_ = connectSeconds;
    totalTimeout_ = totalSeconds;
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    reapWorkers();
    request->retain();
    uint64_t id = nextId_++;
    auto abort = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    pending_.push_back({id, request, abort});

    TransferRequest plain;
    plain.url = request->getUrl();
    plain.method = methodOf(request->getRequestType());
    plain.body = request->getRequestData();
    plain.headers = request->getHeaders();
    plain.connectTimeoutSeconds = connectTimeout_;
    plain.totalTimeoutSeconds = totalTimeout_;
    HttpTransport transport = transport_ ? transport_ : HttpTransport(performCurlTransfer);

    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the thread exists: a fast worker could otherwise lower running_ from 0
        // and wrap it.
        ++running_;
    }
    std::thread thread;
    try {
        thread = std::thread([this, id, plain = std::move(plain), transport = std::move(transport), abort, done]() {
            TransferResult result = transport(plain, *abort);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The answer and the count change under one lock, so whoever sees running_ at 0
                // also finds the answers in finished_.
                finished_.push_back({id, std::move(result)});
                --running_;
            }
            finishedChanged_.notify_all();
            Director::getMainThreadQueue().post([this] { deliverFinished(); });
            // Set last, so that a join after it waits only for the thread to return.
            done->store(true);
        });
    } catch (const std::system_error& error) {
        // Out of threads: the request fails as a transfer would, its callback still on a later frame.
        log("NET: cannot start a thread for %s: %s", request->getUrl().c_str(), error.what());
        TransferResult failed;
        failed.error = std::string("cannot start a transfer thread: ") + error.what();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.push_back({id, std::move(failed)});
            --running_;
        }
        finishedChanged_.notify_all();
        Director::getMainThreadQueue().post([this] { deliverFinished(); });
        return;
    }
    workers_.push_back({std::move(thread), done, abort});
}

size_t HttpClient::pendingCount() const { return pending_.size(); }

// Differs from pendingCount: an answer waiting for delivery counts there and not here, a cancelled
// transfer still winding down the reverse.
size_t HttpClient::runningTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

bool HttpClient::waitForPending(double seconds) {
    if (!pending_.empty()) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::unique_lock<std::mutex> lock(mutex_);
        // Abandoned transfers count in running_ too, so they can prolong the wait up to the
        // deadline. The lock must end with this block, as deliverFinished takes mutex_ itself.
        finishedChanged_.wait_until(lock, deadline, [this] { return running_ == 0; });
    }
    deliverFinished();
    return pending_.empty();
}

void HttpClient::deliverFinished() {
    std::vector<Finished> arrived;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Callbacks run without the mutex, since one may call send, which locks it. If two answers
        // arrive before the queue runs, the first call delivers both and the second finds none.
        arrived.swap(finished_);
    }
    for (Finished& item : arrived) {
        auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == item.id; });
        if (it == pending_.end()) continue;  // abandoned at a reset
        HttpRequest* request = it->request;
        // Removed before the callback, which may add to or cancel pending_: a cancel then cannot
        // release this request a second time, and it drops the rest of the batch because their ids
        // are gone.
        pending_.erase(it);

        auto* response = new HttpResponse();
        response->init(request);
        response->setSucceed(item.result.succeed);
        response->setResponseCode(item.result.responseCode);
        response->setResponseData(std::move(item.result.data));
        response->setErrorBuffer(item.result.error);
        lastError_ = item.result.error;
        // A copy: the callback may drop the last other reference to its own request.
        HttpRequest::Callback callback = request->getResponseCallback();
        if (callback) callback(this, response);
        response->release();
        request->release();
    }
    reapWorkers();
}

void HttpClient::abandonAll() {
    size_t abandoned = cancelPending();
    if (abandoned > 0) log("NET: %zu HTTP request(s) abandoned by the engine reset", abandoned);
}

// running_ is left alone here: each aborted worker still lowers it when its transport returns.
size_t HttpClient::cancelPending() {
    std::vector<Pending> abandoned;
    abandoned.swap(pending_);
    for (Pending& p : abandoned) p.abort->store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_.clear();
    }
    for (Pending& p : abandoned) p.request->release();
    reapWorkers();
    return abandoned.size();
}

void HttpClient::reapWorkers() {
    auto finished = [](Worker& worker) { return worker.done->load(); };
    for (Worker& worker : workers_) {
        if (finished(worker) && worker.thread.joinable()) worker.thread.join();
    }
    // The test is joinable, not done: a worker finishing between the two loops stays until the
    // next call, because destroying a joinable std::thread ends the process.
    workers_.erase(std::remove_if(workers_.begin(), workers_.end(),
                                  [](const Worker& worker) { return !worker.thread.joinable(); }),
                   workers_.end());
}

}  // namespace network
}  // namespace engine
