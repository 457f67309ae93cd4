// The device report sent once per launch to the install-statistics server.
#pragma once

#include <string>

namespace engine {
namespace network {
class HttpClient;
class HttpResponse;
}  // namespace network
}  // namespace engine

class ZunoHelper {
public:
    static ZunoHelper* getInstance();

    // Builds and sends the report; returns at once.
    void postData();
    void httpCompleted(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // The form body for a device identifier (percent-encoded so it cannot add parameters).
    static std::string buildBody(const std::string& identifier);
};
