// A leaderboard request from sending to hand-over. The HTTP request's call-back holds a reference on this
// object, so it outlives its transfer even outside the dispatcher's list.
#include "net/CSNSRequest.h"

#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "net/BoundedJson.h"
#include "net/CHttpClient.h"
#include "net/CNetworkManager.h"

namespace {

// A reference held by a copyable function object; copied and destroyed on the frame-loop thread only.
class RequestHold {
public:
    // The request must not be null, since it is used without a test here and in the copy
    // constructor.
    explicit RequestHold(CSNSRequest* request) : request_(request) { request_->retain(); }
    // Copying a std::function copies its captures, so each copy needs a reference of its own to
    // match the release in its destructor. With no move constructor declared, a move copies as
    // well and the count stays balanced.
    RequestHold(const RequestHold& other) : request_(other.request_) { request_->retain(); }
    RequestHold& operator=(const RequestHold&) = delete;
    ~RequestHold() { request_->release(); }
    CSNSRequest* get() const { return request_; }

private:
    CSNSRequest* request_;
};

}  // namespace

CSNSRequest* CSNSRequest::Create() {
    auto* request = new CSNSRequest();
    request->autorelease();
    return request;
}

CSNSRequest::~CSNSRequest() = default;

void CSNSRequest::RequestAction(const std::vector<std::string>& headers, const std::string& url, STNetAction action,
                                STNetAction nextAction, int extra) {
    requestType_ = static_cast<int>(CHttpRequest::Type::POST);
    setHeaders(headers);
    state_.action = std::move(action);
    state_.nextAction = std::move(nextAction);
    state_.extra = extra;
    setImmediate(true);
    // Comes last because it starts the transfer, which reads the type, headers, action and
    // immediate flag set above. The parameters are taken from state_ because `action` has been
    // moved from.
    RequestUrlAddress(url, state_.action.params);
}

void CSNSRequest::RequestUploadAction(const std::string& url, STNetAction action, const std::vector<CHttpForm>& forms) {
    requestType_ = static_cast<int>(CHttpRequest::Type::POST_FORM);
    setHeaders({"Content-Type: multipart/form-data"});
    state_.action = std::move(action);
    forms_ = forms;
    setImmediate(true);
    // The parameters are empty because the body of this type is built from forms_.
    RequestUrlAddress(url, "");
}

void CSNSRequest::RequestUrlAddress(const std::string& url, const std::string& params) {
    // Clears what an earlier run left, so an answer that fails early is not handed over with old
    // data. The action, the follow-up action and `extra` are kept.
    state_.succeed = false;
    state_.parsed = false;
    state_.data.clear();
    complete_ = false;
    url_ = url;
    params_ = params;
    if (CNetworkManager::getNewworkManager()->GetDebugLog()) {
        engine::log("NET: action %d -> %s", state_.action.id, url_.c_str());
    }
    CHttpRequestBusiness();
}

void CSNSRequest::CHttpRequestBusiness() {
    auto* request = new CHttpRequest();
    request->setHeaders(getHeaders());
    request->setUrl(url_);
    CHttpClient* client = CHttpClient::getInstance();
    client->enableCookies(nullptr);
    // The lambda copies this hold, and the local one ends with the function. This object keeps no
    // pointer to the HTTP request, so the two do not hold each other in a cycle.
    RequestHold hold(this);
    request->setResponseCallback(
        [hold](CHttpClient* from, CHttpResponse* response) { hold.get()->onCHttpRequestCompleted(from, response); });
    // The action number travels as text, for example "17", and comes back as state_.tag with the
    // answer.
    request->setTag(std::to_string(state_.action.id));
    request->setRequestType(static_cast<CHttpRequest::Type>(requestType_));
    if (requestType_ == static_cast<int>(CHttpRequest::Type::POST_FORM)) {
        request->setRequestForm(forms_);
    } else {
        request->setRequestData(params_.data(), params_.size());
    }
    if (getImmediate()) {
        client->sendImmediate(request);
    } else {
        client->send(request);
    }
    // Gives up the reference from new. The request may be in use by a transfer thread now, so it
    // is not touched again here.
    request->release();
}

void CSNSRequest::onCHttpRequestCompleted(CHttpClient*, CHttpResponse* response) {
    if (!response) {
        OnHttpOver(std::move(state_));
        return;
    }
    engine::log("actionID = %d,response code: %ld", state_.action.id, response->getResponseCode());
    if (CHttpRequest* request = response->getCHttpRequest()) state_.tag = request->getTag();
    if (!response->isSucceed()) {
        engine::log("response failed-------------------------------------action:%d", state_.action.id);
        engine::log("error buffer: %s", response->getErrorBuffer());
        state_.data = response->getErrorBuffer();
        OnHttpOver(std::move(state_));
        return;
    }
    state_.succeed = true;
    // The body becomes the answer's text: the one copy on its way to the parser. The received bytes
    // are freed before the parser builds its document.
    std::vector<char>& received = *response->getResponseData();
    std::string body(received.begin(), received.end());
    std::vector<char>().swap(received);
    efficacyData(std::move(body));
    complete_ = true;
    threadOver(0);
}

void CSNSRequest::efficacyData(std::string body) {
    // Checked without building a document: the parser builds the only one, from this same text.
    const boundedjson::Result checked = boundedjson::check(body.data(), body.size(), engine::limits::kMaxAnswerBytes);
    if (!checked.ok()) {
        if (checked.pastLimit()) {
            engine::log("NET: answer of action %d refused: %s", state_.action.id, checked.reason().c_str());
        } else {
            // The error's text, not its code: "%s" needs a string.
            engine::log("CSNSRequest::efficacyData() /GetParseError :%s\n", checked.reason().c_str());
        }
        state_.parsed = false;
        state_.data.clear();
        return;
    }
    state_.parsed = true;
    state_.data = std::move(body);
}

void CSNSRequest::threadOver(float) {
    if (!complete_) return;
    complete_ = false;
    OnHttpOver(std::move(state_));
}

// The state is taken by value, so the parser gets a copy that does not depend on this object
// staying alive or unchanged.
void CSNSRequest::OnHttpOver(HttpState state) {
    CNetworkManager* manager = CNetworkManager::getNewworkManager();
    if (const auto& parser = manager->GetAnswerParser()) {
        parser(std::move(state));
    } else {
        engine::log("NET: no parser for the answer of action %d", state.action.id);
    }
    // Last: this may drop the last reference.
    manager->RemoveHttpRequest(this);
}
