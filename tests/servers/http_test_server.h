// A small HTTP(S) server for the network tests and the benchmark, on an ephemeral port of 127.0.0.1.
// Endpoints, one per behaviour:
//   /echo            any method: "method=M", one "header=Name: value" line per header, then "body=" and
//                    the body
//   /redirect        302 to /echo
//   /missing         404 with the body "nothing here"
//   /slow?ms=N       answers "slow done" after N ms (default 1500), or at once when the server stops
//   /cookie/set?name=N&value=V   sets the cookie N=V;  /cookie/echo   answers the Cookie header
//   /upload          POST: the request's Content-Type line, a blank line, then the body; a multipart
//                    body as one line per part, "part=NAME|FILENAME|CONTENT-TYPE|CONTENT"
//   /services/PATH   POST: {"errcode":0,"status":{"path":PATH,"probe":X-PROBE HEADER,
//                    "contentType":CONTENT-TYPE,"body":BODY}}; a body holding
//                    "reply=text" gets a body that is not JSON, "reply=missing" a 404
//   /ok              "ok" (the benchmark's endpoint)
//   /hostile/KIND    a misbehaving server's answers (servers/hostile_answers.h)
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace testserver {

struct TlsFiles {
    std::string caFile;    // the CA that signed the server's certificate
    std::string certFile;  // the server's certificate, for IP 127.0.0.1 only
    std::string keyFile;
};

// Makes a fresh CA and a server certificate signed by it under dir with the openssl tool.
bool makeTlsFiles(const std::string& dir, TlsFiles* out);

class HttpTestServer {
public:
    // Plain HTTP, or HTTPS when tls is given. Check ok() before use.
    explicit HttpTestServer(const TlsFiles* tls = nullptr);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (https for a TLS server).
    std::string url(const std::string& path) const;
    std::string urlFor(const std::string& host, const std::string& path) const;

    // Requests seen per path, counted when their handler starts.
    int hits(const std::string& path) const;
    int totalHits() const;
    // Handlers of /slow that have started and that have answered.
    int slowStarted() const { return slowStarted_.load(); }
    int slowFinished() const { return slowFinished_.load(); }

private:
    void count(const std::string& path);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::atomic<int> slowStarted_{0};
    std::atomic<int> slowFinished_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace testserver
