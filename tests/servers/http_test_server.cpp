// The test server on cpp-httplib, and the openssl steps that make its CA and certificate.
#include "servers/http_test_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "servers/hostile_answers.h"

namespace testserver {
namespace {

std::string jsonEscape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// True only when the shell command exits with 0; its output is discarded, so a failure shows in
// the result alone.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A plain body as it came; a multipart one as one line per part, in order:
// "part=NAME|FILENAME|CONTENT-TYPE|CONTENT".
std::string readBody(const httplib::Request& req, const httplib::ContentReader& reader) {
    std::string body;
    if (!req.is_multipart_form_data()) {
        reader([&](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        return body;
    }
    std::vector<httplib::MultipartFormData> parts;
    // For a multipart body the library calls the first function at the start of each part and the
    // second for its data, so parts.back() is the part the data belongs to.
    reader(
        [&](const httplib::MultipartFormData& part) {
            parts.push_back(part);
            return true;
        },
        [&](const char* data, size_t length) {
            parts.back().content.append(data, length);
            return true;
        });
    for (const auto& part : parts) {
        body += "part=" + part.name + "|" + part.filename + "|" + part.content_type + "|" + part.content + "\n";
    }
    return body;
}

}  // namespace

// Runs three steps, each needing the files of the one before: a self-signed CA, a key with a
// signing request, and the certificate signed by that CA. The && chain stops at the first failure.
// The paths in out are filled in either way, so callers must look at the result. dir must exist
// and, as it goes into shell commands unquoted, hold no spaces or shell characters.
bool makeTlsFiles(const std::string& dir, TlsFiles* out) {
    out->caFile = dir + "/ca.pem";
    out->certFile = dir + "/server.pem";
    out->keyFile = dir + "/server.key";
    // -nodes leaves the key without a passphrase, since nobody is there to type one.
    std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    {
        // The inner scope closes the file, and so writes it out, before openssl reads it in the
        // last step.
        std::ofstream ext(dir + "/server.ext");
        // Clients that connect by IP address check it against the subjectAltName entry, so the
        // address has to be listed there.
        ext << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    }
    return run("openssl req -x509 " + key + " -keyout " + dir + "/ca.key -out " + out->caFile +
               " -days 2 -subj '/CN=WallHoppers Test CA'") &&
           run("openssl req " + key + " -keyout " + out->keyFile + " -out " + dir +
               "/server.csr -subj '/CN=127.0.0.1'") &&
           run("openssl x509 -req -in " + dir + "/server.csr -CA " + out->caFile + " -CAkey " + dir +
               "/ca.key -CAcreateserial -out " + out->certFile + " -days 2 -extfile " + dir + "/server.ext");
}

// Chooses the server type, registers the routes, then binds and starts listening on a thread.
// Every early return leaves port_ at 0, which is how ok() reports a failed start.
HttpTestServer::HttpTestServer(const TlsFiles* tls) : tls_(tls != nullptr) {
    if (tls) {
        server_ = std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // A TLS server is invalid when its certificate or key cannot be loaded.
    if (!server_->is_valid()) return;
    // Enough workers for bursts of parallel clients.
    server_->new_task_queue = [] { return new httplib::ThreadPool(64); };

    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
        count("/echo");
        std::string text = "method=" + req.method + "\n";
        for (const auto& header : req.headers) text += "header=" + header.first + ": " + header.second + "\n";
        text += "body=" + req.body;
        res.set_content(text, "text/plain");
    };
    server_->Get("/echo", echo);
    server_->Post("/echo", echo);
    server_->Put("/echo", echo);
    server_->Delete("/echo", echo);

    auto redirect = [this](const httplib::Request&, httplib::Response& res) {
        count("/redirect");
        res.set_redirect("/echo", 302);
    };
    server_->Get("/redirect", redirect);
    server_->Post("/redirect", redirect);
    server_->Delete("/redirect", redirect);

    server_->Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
        count("/missing");
        res.status = 404;
        res.set_content("nothing here", "text/plain");
    });

    auto slow = [this](const httplib::Request& req, httplib::Response& res) {
        count("/slow");
        // Raised before the wait, so a test can tell that a request is in progress and act while
        // it is still pending.
        ++slowStarted_;
        int ms = req.has_param("ms") ? std::atoi(req.get_param_value("ms").c_str()) : 1500;
        // In short steps, so that a server being stopped need not wait out a long delay.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The destructor sets stopping_, which ends the wait within about 5 ms.
        while (!stopping_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content("slow done", "text/plain");
        // Counts handlers that ran to their end; the library sends the answer only after the
        // handler returns, so the client may not have it yet.
        ++slowFinished_;
    };
    server_->Get("/slow", slow);
    server_->Put("/slow", slow);
    server_->Delete("/slow", slow);
    // The route takes a content reader, so the body must be read here. It is consumed before the
    // delay starts and then dropped.
    server_->Post("/slow",
                  [slow](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                      readBody(req, reader);
                      slow(req, res);
                  });

    server_->Get("/cookie/set", [this](const httplib::Request& req, httplib::Response& res) {
        count("/cookie/set");
        res.set_header("Set-Cookie", req.get_param_value("name") + "=" + req.get_param_value("value") + "; Path=/");
        res.set_content("set", "text/plain");
    });
    server_->Get("/cookie/echo", [this](const httplib::Request& req, httplib::Response& res) {
        count("/cookie/echo");
        res.set_content(req.get_header_value("Cookie"), "text/plain");
    });

    server_->Post(
        "/upload", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            count("/upload");
            res.set_content("Content-Type: " + req.get_header_value("Content-Type") + "\n\n" + readBody(req, reader),
                            "text/plain");
        });

    server_->Post(R"(/services/(.+))", [this](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
        // The capture includes any further slashes, so /services/a/b is counted under that full
        // path.
        std::string path = req.matches[1];
        count("/services/" + path);
        std::string body = readBody(req, reader);
        // The marker is looked for anywhere in the flattened body, so it works in a form field and
        // in a multipart part alike. With both markers present, the text reply wins.
        if (body.find("reply=text") != std::string::npos) {
            res.set_content("this is not json", "text/plain");
        } else if (body.find("reply=missing") != std::string::npos) {
            res.status = 404;
            res.set_content("{\"errcode\":404}", "application/json");
        } else {
            // Everything taken from the request is escaped, because a multipart body always holds
            // newlines and may hold quotes that would break the JSON.
            res.set_content("{\"errcode\":0,\"status\":{\"path\":\"" + jsonEscape(path) + "\",\"probe\":\"" +
                                jsonEscape(req.get_header_value("X-Probe")) + "\",\"contentType\":\"" +
                                jsonEscape(req.get_header_value("Content-Type")) + "\",\"body\":\"" + jsonEscape(body) +
                                "\"}}",
                            "application/json");
        }
    });

    addHostileAnswers(*server_, [this](const std::string& path) { count(path); });

    // These handlers leave out count(), so requests to /ok appear in neither hits() nor
    // totalHits() and take no lock.
    server_->Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server_->Post("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

    // The library listens with a backlog of 5, which drops connections of a burst; listening again on
    // the same socket raises it.
    int listener = -1;
    // A callback of one's own replaces the library's default socket options, so SO_REUSEADDR is
    // set here again. It runs while bind_to_any_port creates the socket, when the local variable
    // it writes to is still alive.
    server_->set_socket_options([&listener](int fd) {
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listener = fd;
    });
    int port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    if (listener >= 0) ::listen(listener, 4096);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits up to about two seconds for the thread to start listening, so that a test can connect
    // as soon as the constructor returns.
    for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set last: a port above 0 means that the server is really running.
    if (server_->is_running()) port_ = port;
}

// The order matters: stopping_ releases the /slow handlers, stop() ends the listening loop, and
// only then can the join return. The members the handlers use are destroyed after that.
HttpTestServer::~HttpTestServer() {
    stopping_ = true;
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpTestServer::url(const std::string& path) const { return urlFor("127.0.0.1", path); }

std::string HttpTestServer::urlFor(const std::string& host, const std::string& path) const {
    return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

// Handlers run on many worker threads at once, so the map is touched only under the mutex.
void HttpTestServer::count(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++hits_[path];
}

int HttpTestServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Uses find because operator[] would add an entry for a path never requested, and is not
    // available on a const map.
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

int HttpTestServer::totalHits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int total = 0;
    for (const auto& entry : hits_) total += entry.second;
    return total;
}

}  // namespace testserver
