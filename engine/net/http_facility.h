// The engine's own small HTTP facility (used once per launch for the device report): a request
// object, a response, and a client that sends asynchronously and calls back on the frame loop.
// Transports are pluggable; without one, every request fails on the next frame with a clear error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ref.h"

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

// Performs one transfer; called off the frame loop, fills the response.
using HttpTransport = std::function<void(const HttpRequest& request, HttpResponse& response)>;

class HttpClient {
public:
    static HttpClient* getInstance();
    // Installs the transport used by later sends; null restores "no transport".
    void setTransport(HttpTransport transport);
    // Retains the request, transfers it on a thread of its own and calls its callback on the frame
    // loop with the response. Returns at once.
    void send(HttpRequest* request);
    const std::string& lastError() const { return lastError_; }

private:
    HttpTransport transport_;
    std::string lastError_;
};

}  // namespace network
}  // namespace engine
