// The engine HTTP facility: one detached thread per request, the result handed to the frame loop.
#include "engine/net/http_facility.h"

#include <thread>

#include "engine/base/log.h"
#include "engine/sched/main_thread_queue.h"
#include "engine/scene/director.h"

namespace engine {
namespace network {

HttpResponse* HttpResponse::create(HttpRequest* request) { return createWithInit<HttpResponse>(request); }

bool HttpResponse::init(HttpRequest* request) {
    request_ = request;
    if (request_) request_->retain();
    return true;
}

HttpResponse::~HttpResponse() {
    if (request_) request_->release();
}

HttpClient* HttpClient::getInstance() {
    static HttpClient client;
    return &client;
}

void HttpClient::setTransport(HttpTransport transport) { transport_ = std::move(transport); }

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    // The response holds the request; the response is handed to the frame loop and released there.
    auto* response = new HttpResponse();
    response->init(request);
    auto deliver = [this, response]() {
        lastError_ = response->getErrorBuffer();
        const auto& callback = response->getHttpRequest()->getResponseCallback();
        if (callback) callback(this, response);
        response->release();
    };
    if (!transport_) {
        // Nothing to wait for: fail on the next frame, the same frame on every run.
        response->setSucceed(false);
        response->setErrorBuffer("no HTTP transport in this build");
        Director::getMainThreadQueue().post(deliver);
        return;
    }
    HttpTransport transport = transport_;
    std::thread([transport, response, deliver]() {
        transport(*response->getHttpRequest(), *response);
        Director::getMainThreadQueue().post(deliver);
    }).detach();
}

}  // namespace network
}  // namespace engine
