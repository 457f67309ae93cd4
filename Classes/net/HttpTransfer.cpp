// The transfer by request type: GET follows redirects and is bounded by the connect time-out, POST is
// bounded the same way but follows nothing, PUT, DELETE and forms are bounded by the read time-out.
#include "net/HttpTransfer.h"

#include "engine/base/log.h"

namespace {

// libcurl may deliver one body in several pieces, hence the appending. Returning any number other
// than size * count would make it abort the transfer. The bytes get no terminating zero.
size_t appendTo(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::vector<char>*>(user);
    size_t bytes = size * count;
    out->insert(out->end(), data, data + bytes);
    return bytes;
}

// Must run after init(), because the later CURLOPT_TIMEOUT replaces the one set there. With the
// default 20 s connect and 30 s read limits, a whole GET or POST gets 20 s, and the other types
// keep 30 s.
bool configureByType(CURLRaii& curl, const CHttpRequest* request, const HttpTransferSettings& settings) {
    const long connectTimeout = settings.connectTimeout;
    switch (request->getRequestType()) {
        case CHttpRequest::Type::GET:
            return curl.setOption(CURLOPT_FOLLOWLOCATION, 1L) && curl.setOption(CURLOPT_TIMEOUT, connectTimeout);
        case CHttpRequest::Type::POST:
            // Set without checking, as for every POST of this client.
            curl.setOption(CURLOPT_POST, 1L);
            // libcurl does not copy this buffer, so the request must stay alive and unchanged
            // until the transfer ends; the response's reference keeps it alive.
            curl.setOption(CURLOPT_POSTFIELDS, request->getRequestData());
            curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()));
            curl.setOption(CURLOPT_TIMEOUT, connectTimeout);
            return true;
        case CHttpRequest::Type::PUT:
            // CURLOPT_CUSTOMREQUEST replaces only the method word; the body comes from the POST
            // fields.
            return curl.setOption(CURLOPT_CUSTOMREQUEST, "PUT") &&
                   curl.setOption(CURLOPT_POSTFIELDS, request->getRequestData()) &&
                   curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()));
        case CHttpRequest::Type::DELETE:
            return curl.setOption(CURLOPT_CUSTOMREQUEST, "DELETE") && curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
        case CHttpRequest::Type::POST_FORM:
            // An unreadable file makes setFormadd() return false, so the transfer is not run.
            return curl.setOption(CURLOPT_POST, 1L) && curl.setFormadd(request->getRequestFormData());
        default:
            return false;
    }
}

}  // namespace

void performHttpTransfer(CHttpResponse* response, const HttpTransferSettings& settings, char* errorBuffer) {
    const CHttpRequest* request = response->getCHttpRequest();
    // Emptied first because a failure may write no text. The buffer must hold CURL_ERROR_SIZE
    // bytes.
    errorBuffer[0] = '\0';
    long code = -1;
    bool succeeded = false;
    CHttpRequest::Type type = request->getRequestType();
    if (type < CHttpRequest::Type::GET || type > CHttpRequest::Type::POST_FORM) {
        engine::log("NET: request of unknown type %d to %s not sent", static_cast<int>(type), request->getUrl());
    } else {
        // The handle lives in this block, so its cleanup, which writes the cookie jar, is done
        // before the outcome is stored.
        CURLRaii curl;
        succeeded = curl.init(request, appendTo, response->getResponseData(), appendTo, response->getResponseHeader(),
                              errorBuffer, settings) &&
                    configureByType(curl, request, settings) && curl.perform(&code);
    }
    // Stays -1 when no code was read; a 404 is stored as 404 with succeed false.
    response->setResponseCode(code);
    response->setSucceed(succeeded);
    response->setErrorBuffer(succeeded ? "" : errorBuffer);
}
