// The easy-handle wrapper: options in a fixed order, the multipart form, and the transfer itself.
#include "net/CURLRaii.h"

#include <cstdio>

#include "engine/base/log.h"
#include "net/CurlProcess.h"

CURLRaii::CURLRaii() : curl_(curl_easy_init()) {}

CURLRaii::~CURLRaii() {
    // The easy handle goes first: it may still point at the form and the header list.
    if (curl_) curl_easy_cleanup(curl_);
    if (form_) curl_mime_free(form_);
    if (headers_) curl_slist_free_all(headers_);
}

bool CURLRaii::init(const CHttpRequest* request, WriteFunction writeFn, void* writeData, WriteFunction headerFn,
                    void* headerData, char* errorBuffer, const HttpTransferSettings& settings) {
    if (!curl_ || !request) return false;
    errorBuffer_ = errorBuffer;
    if (!setOption(CURLOPT_ERRORBUFFER, errorBuffer)) return false;
    if (!setOption(CURLOPT_TIMEOUT, static_cast<long>(settings.readTimeout))) return false;
    if (!setOption(CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectTimeout))) return false;
    // Peers are always verified; a failure here shows in the transfer's own result.
    setOption(CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) setOption(CURLOPT_CAINFO, settings.caFile.c_str());
    setOption(CURLOPT_NOSIGNAL, 1L);

    const std::vector<std::string>& lines = request->getHeaders();
    if (!lines.empty()) {
        for (const std::string& line : lines) {
            curl_slist* grown = curl_slist_append(headers_, line.c_str());
            if (!grown) return false;
            headers_ = grown;
        }
        if (!setOption(CURLOPT_HTTPHEADER, headers_)) return false;
    }

    if (!settings.cookieFile.empty()) {
        // Every transfer keeps its cookies in one shared, locked store, so transfers that end together
        // each write the jar with all cookies known so far.
        if (CURLSH* share = curlprocess::cookieShare()) {
            if (!setOption(CURLOPT_SHARE, share)) return false;
        }
        if (!setOption(CURLOPT_COOKIEFILE, settings.cookieFile.c_str())) return false;
        if (!setOption(CURLOPT_COOKIEJAR, settings.cookieFile.c_str())) return false;
    }

    // Only the web's protocols, whatever a URL or a redirect names.
    return setOption(CURLOPT_URL, request->getUrl()) && setOption(CURLOPT_PROTOCOLS_STR, "http,https") &&
           setOption(CURLOPT_WRITEFUNCTION, writeFn) && setOption(CURLOPT_WRITEDATA, writeData) &&
           setOption(CURLOPT_HEADERFUNCTION, headerFn) && setOption(CURLOPT_HEADERDATA, headerData);
}

bool CURLRaii::setFormadd(const std::vector<CHttpForm>& forms) {
    if (!curl_) return false;
    form_ = curl_mime_init(curl_);
    if (!form_) return false;
    for (const CHttpForm& form : forms) {
        curl_mimepart* part = curl_mime_addpart(form_);
        if (!part || curl_mime_name(part, form.name.c_str()) != CURLE_OK) return false;
        if (form.type == CHttpForm::kFilePart) {
            if (curl_mime_filedata(part, form.value.c_str()) != CURLE_OK) {
                engine::log("NET: cannot read the form file %s; the form is not sent", form.value.c_str());
                if (errorBuffer_)
                    snprintf(errorBuffer_, CURL_ERROR_SIZE, "cannot read the file %s", form.value.c_str());
                return false;
            }
            if (curl_mime_type(part, "Image/jpeg") != CURLE_OK) return false;
        } else if (curl_mime_data(part, form.value.data(), form.value.size()) != CURLE_OK) {
            return false;
        }
        // The list stays owned here (take_ownership 0); it outlives the transfer.
        if (headers_ && curl_mime_headers(part, headers_, 0) != CURLE_OK) return false;
    }
    return setOption(CURLOPT_MIMEPOST, form_);
}

bool CURLRaii::perform(long* responseCode) {
    if (!curl_) return false;
    if (curl_easy_perform(curl_) != CURLE_OK) return false;
    long code = -1;
    CURLcode query = curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
    if (query == CURLE_OK) *responseCode = code;
    if (query != CURLE_OK || code < 200 || code > 299) {
        engine::log("Curl curl_easy_getinfo failed: %s", curl_easy_strerror(query));
        return false;
    }
    return true;
}
