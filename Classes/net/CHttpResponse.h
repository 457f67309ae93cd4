// The outcome of one transfer: success, HTTP code, body, raw header lines and libcurl's error text.
// It holds its request for its whole life.
#pragma once

#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "net/CHttpRequest.h"

// Created and released on the frame-loop thread; between the two, exactly one transfer thread fills it.
class CHttpResponse : public engine::Ref {
public:
    explicit CHttpResponse(CHttpRequest* request);
    ~CHttpResponse() override;

    CHttpRequest* getCHttpRequest() const { return request_; }
    bool isSucceed() const { return succeed_; }
    std::vector<char>* getResponseData() { return &data_; }
    const std::vector<char>* getResponseData() const { return &data_; }
    std::vector<char>* getResponseHeader() { return &header_; }
    const std::vector<char>* getResponseHeader() const { return &header_; }
    long getResponseCode() const { return code_; }
    const char* getErrorBuffer() const { return error_.c_str(); }

    void setSucceed(bool value) { succeed_ = value; }
    void setResponseCode(long code) { code_ = code; }
    void setErrorBuffer(const char* text) { error_ = text ? text : ""; }

private:
    CHttpRequest* request_;
    bool succeed_ = false;
    std::vector<char> data_;
    std::vector<char> header_;
    long code_ = -1;
    std::string error_;
};
