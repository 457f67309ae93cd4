// The response record.
#include "net/CHttpResponse.h"

CHttpResponse::CHttpResponse(CHttpRequest* request) : request_(request) {
    // A null request is accepted: nothing is retained, and the destructor releases nothing.
    if (request_) request_->retain();
}

CHttpResponse::~CHttpResponse() {
    if (request_) request_->release();
}
