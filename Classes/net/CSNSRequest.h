// One numbered leaderboard action or picture upload in flight: it builds the HTTP request, receives the
// answer on the frame-loop thread, checks that the body is JSON and hands the outcome to the parser.
#pragma once

#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "net/CHttpForm.h"
#include "net/NetTypes.h"

class CHttpClient;
class CHttpResponse;

class CSNSRequest : public engine::Ref {
public:
    // Autoreleased: released at the end of the frame unless retained (the dispatcher's list does).
    static CSNSRequest* Create();
    ~CSNSRequest() override;

    virtual const std::vector<std::string>& getHeaders() const { return headers_; }
    virtual void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
    virtual bool getImmediate() const { return immediate_; }
    virtual void setImmediate(bool immediate) { immediate_ = immediate; }

    // A numbered action: a form POST of the action's parameters, sent at once on a thread of its own.
    void RequestAction(const std::vector<std::string>& headers, const std::string& url, STNetAction action,
                       STNetAction nextAction, int extra);
    // A multipart upload of the given parts, sent at once.
    void RequestUploadAction(const std::string& url, STNetAction action, const std::vector<CHttpForm>& forms);
    // Resets the outcome, stores URL and parameters and starts the transfer.
    void RequestUrlAddress(const std::string& url, const std::string& params);
    // Starts the transfer on the calling thread without waiting for it.
    void CHttpRequestBusiness();

    // Frame-loop thread: the answer of the transfer.
    void onCHttpRequestCompleted(CHttpClient* client, CHttpResponse* response);
    // Keeps the body in the outcome when it is JSON within the answer limits.
    void efficacyData(std::string body);
    // Hands the outcome over once, if the body has been checked.
    void threadOver(float dt);
    // Gives the outcome to the parser and leaves the dispatcher's list (which may free this object).
    // The request's own outcome is moved in: it is handed over once.
    void OnHttpOver(HttpState state);

    const HttpState& getHttpState() const { return state_; }
    const std::string& getUrl() const { return url_; }
    const std::string& getParams() const { return params_; }
    const std::vector<CHttpForm>& getForms() const { return forms_; }
    int getRequestType() const { return requestType_; }

protected:
    CSNSRequest() = default;

private:
    std::vector<std::string> headers_;
    std::string url_;
    std::string params_;
    std::vector<CHttpForm> forms_;
    HttpState state_;
    bool complete_ = false;
    int requestType_ = 1;  // as CHttpRequest::Type: 1 POST, 4 multipart form
    bool immediate_ = false;
};
