// The game's own HTTP client over libcurl: queued requests on one worker thread, immediate ones on a
// thread each, every response handed to its call-back on the frame-loop thread.
//
// How requests and responses cross threads: ownership is handed over whole. send() and sendImmediate()
// run on the frame-loop thread; there they retain the request and create its response, so every
// reference count change happens on that thread. The transfer thread then only reads the request's
// fields and fills the response's; it never retains, releases or autoreleases. The finished response
// goes back through the engine's main-thread queue, whose mutex orders the transfer's writes before the
// call-back's reads, and the frame loop delivers it and releases both (or, when the queue drops the
// hand-over unrun, releases both without a call-back). Time-outs, the cookie file and the
// CA file are copied into each transfer when it is sent, so changing them never touches a running one.
#pragma once

#include <memory>
#include <string>

#include "net/CHttpRequest.h"
#include "net/CHttpResponse.h"

struct HttpWorker;

class CHttpClient {
public:
    // Created on first use, on the frame-loop thread.
    static CHttpClient* getInstance();
    // Stops the worker once the requests queued so far are done; responses that finish afterwards are
    // released on the frame loop without a call-back. Immediate transfers still deliver.
    static void destroyInstance();
    // The live client, or null; never creates one.
    static CHttpClient* peekInstance();

    // Queues the request for the worker thread (started on first use). Null is ignored.
    void send(CHttpRequest* request);
    // Transfers the request at once on a thread of its own. Null is ignored.
    void sendImmediate(CHttpRequest* request);

    // With a path, cookies are kept in that file; with null, in the writable directory's
    // "cookieFile.txt". The file is created readable by the owner only.
    // The cookie jar: the named file, or kCookieFileName in the writable directory when null.
    static constexpr const char* kCookieFileName = "cookieFile.txt";
    void enableCookies(const char* cookieFile);
    const std::string& getCookieFilename() const { return cookieFile_; }
    // The CA bundle servers are verified against; empty: libcurl's default store. Peers are always
    // verified.
    void setSSLVerification(const std::string& caFile) { caFile_ = caFile; }
    const std::string& getSSLVerification() const { return caFile_; }

    // Seconds. GET and POST run up to the connect time-out in total, PUT, DELETE and forms up to the
    // read time-out.
    void setTimeoutForConnect(int seconds) { connectTimeout_ = seconds; }
    int getTimeoutForConnect() const { return connectTimeout_; }
    void setTimeoutForRead(int seconds) { readTimeout_ = seconds; }
    int getTimeoutForRead() const { return readTimeout_; }

    // Frame-loop thread: delivers one queued response, if any, and releases it with its request.
    void dispatchResponseCallbacks();

private:
    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    void lazyInitThreadSemphore();

    int connectTimeout_ = 20;
    int readTimeout_ = 30;
    std::string cookieFile_;
    std::string caFile_;
    std::shared_ptr<HttpWorker> worker_;
};
