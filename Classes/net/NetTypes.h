// The records the request dispatcher and the leaderboard client share: a numbered action, the outcome
// of one request, what observers are told, and the server channels.
#pragma once

#include <string>

// Which server the dispatcher talks to (see CNetworkManager::SetNetChannel).
typedef int ENMNetChannel;
enum {
    ENM_NET_CHANNEL_PRODUCTION = 0,
    ENM_NET_CHANNEL_TEST = 1,
    ENM_NET_CHANNEL_DEVELOPMENT = 2,
    ENM_NET_CHANNEL_PRODUCTION_ALT = 3,
};

struct STNetAction {
    int id = -1;         // -1: none
    std::string params;  // the form-encoded parameter text
};

struct HttpState {
    bool succeed = false;  // the transfer succeeded
    bool parsed = false;   // the body is valid JSON
    std::string data;      // the body when parsed, libcurl's error text when the transfer failed
    std::string tag;       // the request's tag
    STNetAction action;
    STNetAction nextAction;  // sent after this one succeeds; id -1 when none
    int extra = -1;
};

struct STNotifyState {
    bool succeed = false;
    int errcode = -1;   // the server's error code, -1 when the answer had none
    int snsEvent = -1;  // the social-network event number, -1 otherwise
    int uid = -1;       // the user the answer concerned; -1 for none, 0 in social-network notices
};
