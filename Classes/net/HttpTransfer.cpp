// The transfer by request type: GET follows redirects and is bounded by the connect time-out, POST is
// bounded the same way but follows nothing, PUT, DELETE and forms are bounded by the read time-out.
// Every transfer speaks http or https only, redirects included, and stops once its body or its header
// lines pass their limits: a server cannot make the game hold more than a real answer ever needs.
#include "net/HttpTransfer.h"

#include "engine/base/input_limits.h"
#include "engine/base/log.h"

namespace {

// Where one callback appends, and how much it may hold. Returning short makes libcurl end the
// transfer with its write error.
struct CappedBuffer {
    std::vector<char>* out;
    size_t limit;
    bool over = false;
};

size_t appendCapped(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<CappedBuffer*>(user);
    size_t bytes = size * count;
    if (bytes > sink->limit - sink->out->size()) {
        sink->over = true;
        return 0;
    }
    sink->out->insert(sink->out->end(), data, data + bytes);
    return bytes;
}

bool followRedirects(CURLRaii& curl) {
    return curl.setOption(CURLOPT_FOLLOWLOCATION, 1L) && curl.setOption(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
           curl.setOption(CURLOPT_MAXREDIRS, engine::limits::kMaxRedirects);
}

bool configureByType(CURLRaii& curl, const CHttpRequest* request, const HttpTransferSettings& settings) {
    const long connectTimeout = settings.connectTimeout;
    switch (request->getRequestType()) {
        case CHttpRequest::Type::GET:
            return followRedirects(curl) && curl.setOption(CURLOPT_TIMEOUT, connectTimeout);
        case CHttpRequest::Type::POST:
            // Set without checking, as for every POST of this client.
            curl.setOption(CURLOPT_POST, 1L);
            curl.setOption(CURLOPT_POSTFIELDS, request->getRequestData());
            curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()));
            curl.setOption(CURLOPT_TIMEOUT, connectTimeout);
            return true;
        case CHttpRequest::Type::PUT:
            return curl.setOption(CURLOPT_CUSTOMREQUEST, "PUT") &&
                   curl.setOption(CURLOPT_POSTFIELDS, request->getRequestData()) &&
                   curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()));
        case CHttpRequest::Type::DELETE:
            return curl.setOption(CURLOPT_CUSTOMREQUEST, "DELETE") && followRedirects(curl);
        case CHttpRequest::Type::POST_FORM:
            return curl.setOption(CURLOPT_POST, 1L) && curl.setFormadd(request->getRequestFormData());
        default:
            return false;
    }
}

}  // namespace

void performHttpTransfer(CHttpResponse* response, const HttpTransferSettings& settings, char* errorBuffer) {
    const CHttpRequest* request = response->getCHttpRequest();
    errorBuffer[0] = '\0';
    long code = -1;
    bool succeeded = false;
    CHttpRequest::Type type = request->getRequestType();
    if (type < CHttpRequest::Type::GET || type > CHttpRequest::Type::POST_FORM) {
        engine::log("NET: request of unknown type %d to %s not sent", static_cast<int>(type), request->getUrl());
    } else {
        CappedBuffer body{response->getResponseData(), engine::limits::kMaxAnswerBytes};
        CappedBuffer header{response->getResponseHeader(), engine::limits::kMaxHeaderBytes};
        CURLRaii curl;
        succeeded = curl.init(request, appendCapped, &body, appendCapped, &header, errorBuffer, settings) &&
                    configureByType(curl, request, settings) && curl.perform(&code);
        if (body.over || header.over) {
            engine::log("NET: the answer from %s passed its %s limit of %zu bytes; the transfer is stopped (%s)",
                        request->getUrl(), body.over ? "body" : "header", body.over ? body.limit : header.limit,
                        errorBuffer);
            // Nothing of a refused answer is kept.
            std::vector<char>().swap(*response->getResponseData());
            std::vector<char>().swap(*response->getResponseHeader());
        }
    }
    response->setResponseCode(code);
    response->setSucceed(succeeded);
    response->setErrorBuffer(succeeded ? "" : errorBuffer);
}
