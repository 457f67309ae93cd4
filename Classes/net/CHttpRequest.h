// One HTTP request of the game's own client: type, URL, body, headers, form parts, a tag and the
// call-back that receives its response on the frame-loop thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "net/CHttpForm.h"

class CHttpClient;
class CHttpResponse;

// The older call-back form: a member function of a retained target.
typedef void (engine::Ref::*SEL_HttpResponse)(CHttpClient* client, CHttpResponse* response);
#define httpresponse_selector(_SELECTOR) static_cast<SEL_HttpResponse>(&_SELECTOR)

// Reference counted like every engine object, and like them retained and released on the frame-loop
// thread only. Once sent, the transfer thread reads its fields: do not change a request after sending it.
class CHttpRequest : public engine::Ref {
public:
    enum class Type {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        POST_FORM = 4,  // multipart form POST
        UNKNOWN = 5,
    };
    using Callback = std::function<void(CHttpClient* client, CHttpResponse* response)>;

    // Created with a count of 1, owned by the caller (not autoreleased).
    CHttpRequest() = default;
    ~CHttpRequest() override;

    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }

    void setUrl(const char* url) { url_ = url ? url : ""; }
    void setUrl(const std::string& url) { url_ = url; }
    const char* getUrl() const { return url_.c_str(); }

    void setRequestData(const char* data, size_t size);
    // Null when there is no body.
    char* getRequestData() { return data_.empty() ? nullptr : data_.data(); }
    const char* getRequestData() const { return data_.empty() ? nullptr : data_.data(); }
    size_t getRequestDataSize() const { return data_.size(); }

    void setTag(const char* tag) { tag_ = tag ? tag : ""; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const char* getTag() const { return tag_.c_str(); }

    // The function call-back wins over the target and selector when both are set.
    void setResponseCallback(Callback callback) { callback_ = std::move(callback); }
    void setResponseCallback(engine::Ref* target, SEL_HttpResponse selector);
    const Callback& getCallback() const { return callback_; }
    engine::Ref* getTarget() const { return target_; }
    SEL_HttpResponse getSelector() const { return selector_; }

    // Complete header lines, e.g. "Content-Type: multipart/form-data".
    void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
    const std::vector<std::string>& getHeaders() const { return headers_; }

    void setRequestForm(const std::vector<CHttpForm>& forms) { forms_ = forms; }
    const std::vector<CHttpForm>& getRequestFormData() const { return forms_; }

private:
    Type type_ = Type::UNKNOWN;
    std::string url_;
    std::vector<char> data_;
    std::string tag_;
    Callback callback_;
    engine::Ref* target_ = nullptr;
    SEL_HttpResponse selector_ = nullptr;
    std::vector<std::string> headers_;
    std::vector<CHttpForm> forms_;
};
