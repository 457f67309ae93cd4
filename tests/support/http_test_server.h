// A real HTTP server on 127.0.0.1 for the network tests (cpp-httplib, an ephemeral port, its own
// thread): it records every request and answers by path: "/status/N" with HTTP N, anything else 200.
// Beside it, helpers for the two ways a server can fail without answering.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace harness {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> params;  // decoded form fields, by name
};

class HttpTestServer {
public:
    HttpTestServer();  // listening when it returns
    ~HttpTestServer();
    int port() const { return port_; }
    std::string baseUrl() const;
    std::vector<ReceivedRequest> received() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// A port on 127.0.0.1 with nobody listening: connections are refused.
int refusedPort();

// Accepts connections (the kernel does, into its backlog) and never answers.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace harness
