// The Facebook side of the leaderboard client: graph requests through the plug-in, their JSON answers
// turned into user records, the share post, and the plug-in's events relayed to the observers.
// Frame-loop thread only (the plug-in's exports are called on the rendering thread).
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/ref.h"
#include "net/NetworkObservers.h"

class FacebookMgr : public engine::Ref, public CSubject {
public:
    // Graph request types.
    enum Request { kShare = 1, kSendRequests = 2, kMyInfo = 8, kFriends = 9, kInvitable = 12, kTokenBusiness = 14 };

    static FacebookMgr* GetInstance();
    // Drops the singleton; the next GetInstance() makes a new one.
    static void Release();

    void OnGetResponse(int type, const char* json);
    void ProcessJsonResponse(int type, const char* json);
    // The graph path of a request type, null for a type without one.
    static const char* PathOf(int type);
    void CommonRequest(int type);
    void RequestMyselfInfo() { CommonRequest(kMyInfo); }
    void RequestFriendInfo() { CommonRequest(kFriends); }
    void RequestALLFriends() { CommonRequest(kInvitable); }
    void ShareScreenShot();
    void SendRequest();
    void Logout();
    bool IsLogin();

    void SetShare(int score, const std::string& picturePath) {
        shareScore_ = score;
        sharePicturePath_ = picturePath;
    }
    bool GetLoginUnderWay() const { return loginUnderWay_; }
    void SetLoginUnderWay(bool value) { loginUnderWay_ = value; }
    bool GetErrorReported() const { return errorReported_; }

    int64_t m_i64ID = 0;
    std::string m_sToken_business;

private:
    FacebookMgr() = default;
    ~FacebookMgr() override = default;
    bool loginUnderWay_ = false;
    bool errorReported_ = false;
    int shareScore_ = 0;
    std::string sharePicturePath_;
};
