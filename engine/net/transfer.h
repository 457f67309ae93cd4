// The plain values a transfer thread works with: what to send and what came back. They carry no
// engine objects, so they may cross threads freely.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace network {

enum class Method { GET, POST, PUT, DELETE_ };

struct TransferRequest {
    std::string url;
    Method method = Method::GET;
    std::vector<char> body;
    std::vector<std::string> headers;  // "Name: value"
    long connectTimeoutSeconds = 10;
    long totalTimeoutSeconds = 30;
};

struct TransferResult {
    bool succeed = false;   // the transfer completed and the server answered 2xx
    long responseCode = 0;  // 0 when no answer arrived
    std::vector<char> data;
    std::string error;  // empty on success
};

// Performs one transfer on the calling (worker) thread. `abort` turns true when the answer is no
// longer wanted; a transport should then end the transfer soon.
using HttpTransport = std::function<TransferResult(const TransferRequest& request, const std::atomic<bool>& abort)>;

}  // namespace network
}  // namespace engine
