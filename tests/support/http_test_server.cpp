// The test servers over cpp-httplib and plain sockets.
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace harness {
namespace {

// Provides three loopback peers for network tests: a server that records and answers, a port that
// refuses, and a socket that accepts but stays silent. The recording server runs httplib on its
// own thread, and its handler and received() share the request list under a mutex. The other two
// build on a raw socket bound to a port the kernel picks.
int boundPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// Port 0 asks the kernel for a free port, which boundPort then reads back. The socket is bound but
// not listening, and the caller has to close it. On failure the result is -1 with nothing left
// open.
int bindLoopback() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct HttpTestServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<ReceivedRequest> received;
};

HttpTestServer::HttpTestServer() : impl_(new Impl()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        ReceivedRequest record;
        record.method = req.method;
        record.path = req.path;
        record.contentType = req.get_header_value("Content-Type");
        record.body = req.body;
        // The form fields as the server reads them, so a test sees what a body can smuggle in.
        httplib::Params fields;
        // Escapes are decoded here: "a=1&b=2%26c" gives a = "1" and b = "2&c". Params is a
        // multimap, so fields come out sorted by name, with repeats kept.
        httplib::detail::parse_query_text(req.body, fields);
        for (const auto& field : fields) record.params.emplace_back(field.first, field.second);
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            impl_->received.push_back(std::move(record));
        }
        int status = 200;
        // rfind from position 0 matches only at the start, and 8 is the length of "/status/", so
        // "/status/503" answers 503.
        if (req.path.rfind("/status/", 0) == 0) status = std::atoi(req.path.c_str() + 8);
        res.status = status;
        res.set_content("{\"ok\":true}", "application/json");
    };
    impl_->server.Post(".*", handler);
    impl_->server.Get(".*", handler);
    // Binding before the thread starts makes the port known to the constructor.
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::yield();
}

HttpTestServer::~HttpTestServer() {
    // stop() ends listen_after_bind; without it the join would not return.
    impl_->server.stop();
    impl_->thread.join();
}

std::string HttpTestServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<ReceivedRequest> HttpTestServer::received() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The copy is made under the lock, so a test can inspect it while further requests arrive.
    return impl_->received;
}

int refusedPort() {
    // Bound and closed again: nothing listens there (the kernel does not hand it out again at once).
    int fd = bindLoopback();
    // If no socket could be bound, port 1 is the fallback.
    int port = fd >= 0 ? boundPort(fd) : 1;
    if (fd >= 0) close(fd);
    return port;
}

SilentServer::SilentServer() {
    fd_ = bindLoopback();
    if (fd_ < 0) return;
    // Without listen() the kernel would refuse connections. Since accept is not called, a client
    // connects and then waits for an answer. port_ is set after this and stays 0 if binding
    // failed.
    listen(fd_, 8);
    port_ = boundPort(fd_);
}

SilentServer::~SilentServer() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace harness
