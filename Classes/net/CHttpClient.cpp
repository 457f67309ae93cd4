// The client singleton, its queued worker and its immediate threads. Reference counts change on the
// frame-loop thread only (see the header); the worker's state is shared with its thread so that it
// outlives a destroyed client until the worker has left its loop.
#include "net/CHttpClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/base/log.h"
#include "engine/base/private_file.h"
#include "engine/base/thread_check.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "net/CurlProcess.h"
#include "net/HttpTransfer.h"

namespace {

// The frame-loop side of a finished transfer: call-back, then the response's and the request's
// references (the request's second one is the sender's, taken in send or sendImmediate).
void deliver(CHttpClient* client, CHttpResponse* response) {
    CHttpRequest* request = response->getCHttpRequest();
    if (const auto& callback = request->getCallback()) {
        callback(client, response);
    } else if (request->getTarget() && request->getSelector()) {
        (request->getTarget()->*request->getSelector())(client, response);
    }
    response->release();
    request->release();
}

// Releases without a call-back: for responses whose client is gone.
void discard(CHttpResponse* response) {
    CHttpRequest* request = response->getCHttpRequest();
    response->release();
    request->release();
}

CHttpClient* g_instance = nullptr;  // frame-loop thread only

// One response on its way to the frame loop. The main-thread queue may drop it unrun (an engine reset
// clears what is queued); the response and its request are then released without a call-back, on the
// frame-loop thread that drops it. Dropped anywhere else (the queue closed for good), nothing is
// released: reference counts belong to the frame loop.
class Handover {
public:
    Handover(CHttpResponse* response, bool callBack) : response_(response), callBack_(callBack) {}
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;
    ~Handover() {
        if (response_ && engine::isOnFrameLoopThread()) discard(response_);
    }
    // Frame-loop thread. The call-back gets the client that is alive when it runs (null once destroyed).
    void run() {
        CHttpResponse* response = response_;
        response_ = nullptr;
        if (!response) return;
        if (callBack_) {
            deliver(g_instance, response);
        } else {
            discard(response);
        }
    }

private:
    CHttpResponse* response_;
    bool callBack_;
};

// The queue holds the only reference, so whichever thread drops it is the one that decides.
void postHandover(CHttpResponse* response, bool callBack) {
    engine::Director::getMainThreadQueue().post(
        [handover = std::make_shared<Handover>(response, callBack)] { handover->run(); });
}

}  // namespace

// The queued path's shared state. The worker thread holds it as long as it runs.
struct HttpWorker {
    struct Job {
        CHttpResponse* response = nullptr;  // null: the stop entry
        HttpTransferSettings settings;
    };

    std::mutex requestMutex;
    std::condition_variable requestReady;
    std::deque<Job> requests;

    std::mutex responseMutex;
    std::deque<CHttpResponse*> responses;

    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Cleared by the client's destructor; after that, finished responses get no call-back.
    std::atomic<CHttpClient*> client{nullptr};

    class Dispatch {
    public:
        explicit Dispatch(std::shared_ptr<HttpWorker> worker) : worker_(std::move(worker)) {}
        Dispatch(const Dispatch&) = delete;
        Dispatch& operator=(const Dispatch&) = delete;
        ~Dispatch();
        void run();

    private:
        std::shared_ptr<HttpWorker> worker_;
        bool ran_ = false;
    };

    void run(const std::shared_ptr<HttpWorker>& self);
    CHttpResponse* takeResponse() {
        std::lock_guard<std::mutex> lock(responseMutex);
        if (responses.empty()) return nullptr;
        CHttpResponse* response = responses.front();
        responses.pop_front();
        return response;
    }
};

void HttpWorker::run(const std::shared_ptr<HttpWorker>& self) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(requestMutex);
            requestReady.wait(lock, [this] { return !requests.empty(); });
            job = std::move(requests.front());
            requests.pop_front();
        }
        if (!job.response) break;

        performHttpTransfer(job.response, job.settings, errorBuffer);
        {
            std::lock_guard<std::mutex> lock(responseMutex);
            responses.push_back(job.response);
        }
        // One frame-loop call per finished transfer. Whether the client still lives is decided there,
        // on the thread that destroys it; a gone client's response is released without a call-back.
        engine::Director::getMainThreadQueue().post([dispatch = std::make_shared<Dispatch>(self)] { dispatch->run(); });
    }
    // Nothing can follow the stop entry (its client is gone), but hand back anything that did.
    std::deque<Job> rest;
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        rest.swap(requests);
    }
    for (Job& job : rest) {
        if (job.response) postHandover(job.response, false);
    }
}

// The frame-loop call one finished queued transfer asks for. Each takes one response off the queue, so
// one dropped unrun by the main-thread queue takes its response with it (released without a call-back,
// as by Handover); otherwise the next dispatch would deliver that stale response in place of its own.
HttpWorker::Dispatch::~Dispatch() {
    if (ran_ || !engine::isOnFrameLoopThread()) return;
    if (CHttpResponse* response = worker_->takeResponse()) discard(response);
}

void HttpWorker::Dispatch::run() {
    ran_ = true;
    if (CHttpClient* owner = worker_->client.load()) {
        owner->dispatchResponseCallbacks();
    } else if (CHttpResponse* response = worker_->takeResponse()) {
        discard(response);
    }
}

CHttpClient* CHttpClient::getInstance() {
    if (!g_instance) g_instance = new CHttpClient();
    return g_instance;
}

CHttpClient* CHttpClient::peekInstance() { return g_instance; }

void CHttpClient::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

CHttpClient::CHttpClient() {
    // Before any transfer thread exists: curl_global_init is not to be raced.
    curlprocess::ensureInitialised();
}

CHttpClient::~CHttpClient() {
    if (!worker_) return;
    worker_->client.store(nullptr);
    {
        std::lock_guard<std::mutex> lock(worker_->requestMutex);
        worker_->requests.push_back(HttpWorker::Job{});
    }
    worker_->requestReady.notify_one();
}

void CHttpClient::lazyInitThreadSemphore() {
    if (worker_) return;
    auto worker = std::make_shared<HttpWorker>();
    worker->client.store(this);
    try {
        std::thread([worker] { worker->run(worker); }).detach();
    } catch (const std::system_error& error) {
        engine::log("NET: cannot start the request thread: %s", error.what());
        return;
    }
    worker_ = worker;
}

void CHttpClient::send(CHttpRequest* request) {
    if (!request) return;
    lazyInitThreadSemphore();
    request->retain();
    auto* response = new CHttpResponse(request);
    if (!worker_) {
        response->setErrorBuffer("no request thread");
        postHandover(response, true);
        return;
    }
    HttpWorker::Job job{response, {connectTimeout_, readTimeout_, cookieFile_, caFile_}};
    {
        std::lock_guard<std::mutex> lock(worker_->requestMutex);
        worker_->requests.push_back(std::move(job));
    }
    worker_->requestReady.notify_one();
}

void CHttpClient::sendImmediate(CHttpRequest* request) {
    if (!request) return;
    request->retain();
    auto* response = new CHttpResponse(request);
    HttpTransferSettings settings{connectTimeout_, readTimeout_, cookieFile_, caFile_};
    auto finished = [response] { postHandover(response, true); };
    try {
        std::thread([response, settings, finished] {
            char errorBuffer[CURL_ERROR_SIZE] = {};
            performHttpTransfer(response, settings, errorBuffer);
            finished();
        }).detach();
    } catch (const std::system_error& error) {
        engine::log("NET: cannot start a thread for %s: %s", request->getUrl(), error.what());
        response->setErrorBuffer("cannot start a thread for the request");
        finished();
    }
}

void CHttpClient::enableCookies(const char* cookieFile) {
    std::string path = cookieFile ? cookieFile : engine::FileUtils::getInstance()->getWritablePath() + kCookieFileName;
    if (path.empty()) {
        cookieFile_.clear();
        return;
    }
    // libcurl keeps the mode of an existing jar (a new one would follow the umask): it must be private first.
    int fd = engine::private_file::open(path, O_WRONLY);
    if (fd >= 0) {
        close(fd);
    } else {
        engine::log("NET: cannot create the cookie file %s", path.c_str());
    }
    cookieFile_ = path;
}

void CHttpClient::dispatchResponseCallbacks() {
    if (!worker_) return;
    if (CHttpResponse* response = worker_->takeResponse()) deliver(this, response);
}
