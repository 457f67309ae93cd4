// One libcurl easy transfer: the handle, its header list and its multipart form, freed together.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

#include "net/CHttpForm.h"
#include "net/CHttpRequest.h"

// What a transfer needs from the client, copied when the request is sent.
struct HttpTransferSettings {
    int connectTimeout = 20;
    int readTimeout = 30;
    std::string cookieFile;  // empty: no cookies
    std::string caFile;      // empty: libcurl's default CA store
};

class CURLRaii {
public:
    using WriteFunction = size_t (*)(char* data, size_t size, size_t count, void* user);

    CURLRaii();
    ~CURLRaii();
    CURLRaii(const CURLRaii&) = delete;
    CURLRaii& operator=(const CURLRaii&) = delete;

    // The set-up every request type shares; false when the handle cannot be made or libcurl refuses an
    // option that is checked.
    bool init(const CHttpRequest* request, WriteFunction writeFn, void* writeData, WriteFunction headerFn,
              void* headerData, char* errorBuffer, const HttpTransferSettings& settings);

    template <class T>
    bool setOption(CURLoption option, T value) {
        return curl_ != nullptr && curl_easy_setopt(curl_, option, value) == CURLE_OK;
    }

    // Builds the multipart body: file parts (type 10) as "Image/jpeg", the rest as text, each carrying the
    // request's header lines as its part headers. A file that cannot be read fails it, with its path in
    // the error buffer.
    bool setFormadd(const std::vector<CHttpForm>& forms);

    // Runs the transfer; true only for a finished transfer with a code from 200 to 299. *responseCode is
    // the code read, or left as it was when none could be read.
    bool perform(long* responseCode);

private:
    CURL* curl_ = nullptr;
    curl_slist* headers_ = nullptr;
    curl_mime* form_ = nullptr;
    char* errorBuffer_ = nullptr;
};
