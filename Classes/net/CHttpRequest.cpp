// The request record; it keeps its call-back target alive while set.
#include "net/CHttpRequest.h"

CHttpRequest::~CHttpRequest() {
    if (target_) target_->release();
}

void CHttpRequest::setRequestData(const char* data, size_t size) {
    if (data && size > 0) {
        data_.assign(data, data + size);
    } else {
        data_.clear();
    }
}

void CHttpRequest::setResponseCallback(engine::Ref* target, SEL_HttpResponse selector) {
    if (target) target->retain();
    if (target_) target_->release();
    target_ = target;
    selector_ = selector;
}
