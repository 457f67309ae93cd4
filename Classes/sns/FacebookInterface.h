// The calls into the Java Facebook plug-in, through the Java bridge. A method that cannot be found is
// skipped and gives a neutral value.
#pragma once

#include <string>

class FacebookInterface {
public:
    static constexpr const char* kConnectClass = "org/FBPlugin/FacebookConnectPlugin";
    static constexpr const char* kPostClass = "org/FBPlugin/FacebookPostPlugin";
    static constexpr const char* kSendRequestsClass = "org/FBPlugin/FacebookSendRequestsPlugin";

    // A graph request; a null path or params is passed as "".
    static void request(int type, const char* path, const char* params);
    // Whether the plug-in has a session; false when the method is missing.
    static bool isLogin();
    static void logout();
    static void postStatus(const std::string& title, const std::string& caption, const std::string& message,
                           const std::string& link, const std::string& picture);
    static void sendRequests();
};
