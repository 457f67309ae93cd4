// The leaderboard and account client: its state, the player's records and their cache, every numbered
// request to the leaderboard server, the handling of every answer, and the Facebook events it acts on.
// Everything here runs on the frame-loop thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "net/NetTypes.h"
#include "net/NetworkObservers.h"

class CUser;

// The platform the client reports as "phoneType": 3 when the client is made, 2 once it has started.
enum ENMPhoneType { ENM_PHONE_TYPE_STARTED = 2, ENM_PHONE_TYPE_INITIAL = 3 };
// The distribution channel reported as "lcode": 1003 when the client is made, 1000 once it has started.
enum ENMAPPChannelID { ENM_APP_CHANNEL_STARTED = 1000, ENM_APP_CHANNEL_INITIAL = 1003 };
// Social-network plug-ins a login can come from; only Facebook does anything.
enum ENMPLUGIN { ENM_PLUGIN_NONE = 0, ENM_PLUGIN_FACEBOOK = 1, ENM_PLUGIN_OTHER = 2 };

class CSNSManager : public Observer, public CNetworkSubject {
public:
    // Numbered actions of the dispatcher this client sends.
    enum Action {
        kActionUploadScore = 4,
        kActionFacebookLogin = 10,
        kActionQueryScores = 16,
        kActionUploadPicture = 17,
        kActionFeedback = 20,
        kActionArcadeUpload = 23,
        kActionQueryArcade = 25,
        kActionGuestLogin = 31,
        kActionBindFacebook = 33,
    };
    static constexpr size_t kMaxInvitableFriends = 100;
    static constexpr size_t kInvitableNameBytes = 15;

    // Created on first use: loads the cache file, then channel type 1003 and phone type 3.
    static CSNSManager* GetInstance();
    // Tests: drops the client (and its records) so the next GetInstance() starts afresh from the file.
    static void DestroyInstance();

    void InitSNS(std::string productCode, bool testChannel);

    // Requests.
    void ActionLogin29(std::string name, int uid);
    void ActionLoginPlugin(ENMPLUGIN kind);
    void ActionQueryMyAllScores();
    void ActionUploadScore(int level, int score);
    void ActionArcadeUploadScore(int modal, int level, int score);
    void ActionFeedback(std::string text, std::string other);
    void OnWaitNetActionsHandle();

    // Answers: every one, on the frame-loop thread.
    void OnNetworkCallbackDataParse(HttpState state);

    // Facebook events (Observer) and the start-up step of the Facebook auto-login.
    void OnNotify(int event, int params) override;
    void OnAutoPluginLoaginedAction();
    void OnAutoPluginLoagined();

    // The cache file.
    void OnSaveUserCacheData();
    void OnLoadUserCacheData();
    static std::string GetUserCachePath();
    static std::string GetPhotoPathById(const std::string& idText);

    // Name clean-up for every user name taken from the server.
    static void convertUtf8(std::string& dst, const char* src);

    // User stores.
    CUser* GetMySelf();
    void SetMySelf(CUser* user);
    CUser* GetMySelfFacebook();
    CUser* GetMySelfCache();
    void AddUser(CUser* user);
    void RemoveUser(CUser* user);
    void RemoveUser(int uid);
    void RemoveUsers();
    CUser* GetUserByUID(int uid);
    const std::map<int, CUser*>& GetUsers() const { return users_; }
    void AddPluginUser(CUser* user);
    void RemovePluginUser(CUser* user);
    void RemovePluginUser(int64_t id);
    void RemovePluginUsers();
    const std::map<int64_t, CUser*>& GetPluginUsers() const { return pluginUsers_; }
    std::vector<int64_t> GetPluginUser64IDs() const;
    CUser* GetPluginUserBy64ID(int64_t id);
    int GetGuestUidCache() const { return guestUidCache_; }
    void SetGuestUidCache(int uid) { guestUidCache_ = uid; }

    // Social-network lists.
    std::vector<int64_t>& GetFriendIds() { return friendIds_; }
    const std::vector<CUser*>& GetInvitableFriends() const { return invitableFriends_; }
    void ClearInvitableFriends();
    // Retains; false (and nothing kept) once the list holds kMaxInvitableFriends.
    bool AddInvitableFriend(CUser* user);

    // The own user name, "" when there is none (the reminder alarm uses it).
    std::string GetOwnUserName();

    const std::vector<STNetAction>& GetDeferredActions() const { return deferredActions_; }
    void AddDeferredAction(const STNetAction& action) { deferredActions_.push_back(action); }

    const std::string& getPTCODE() const { return ptcode_; }
    void setPTCODE(const std::string& code) { ptcode_ = code; }
    int getPhoneType() const { return phoneType_; }
    void setPhoneType(int type) { phoneType_ = type; }
    int getAPPChannelType() const { return channelType_; }
    void setAPPChannelType(int type) { channelType_ = type; }
    bool getIsLogined() const { return isLogined_; }
    void setIsLogined(bool value) { isLogined_ = value; }
    int getLoginedStatus() const { return loginedStatus_; }
    void setLoginedStatus(int value) { loginedStatus_ = value; }
    bool getIsFBLogined() const { return isFBLogined_; }
    void setIsFBLogined(bool value) { isFBLogined_ = value; }
    bool getIsOffLogin() const { return isOffLogin_; }
    void setIsOffLogin(bool value) { isOffLogin_ = value; }
    bool getIsAutoLogin() const { return isAutoLogin_; }
    void setIsAutoLogin(bool value) { isAutoLogin_ = value; }
    bool getIsActionAutoLogin() const { return isActionAutoLogin_; }
    void setIsActionAutoLogin(bool value) { isActionAutoLogin_ = value; }
    int getCacheLoginType() const { return cacheLoginType_; }
    void setCacheLoginType(int value) { cacheLoginType_ = value; }
    bool getIsNewPoint() const { return isNewPoint_; }
    void setIsNewPoint(bool value) { isNewPoint_ = value; }
    bool getIsTest() const { return isTest_; }
    void setIsTest(bool value);
    bool getIsArcadeDESC() const { return isArcadeDESC_; }
    void setIsArcadeDESC(bool value) { isArcadeDESC_ = value; }
    bool getIsClassicDESC() const { return isClassicDESC_; }
    void setIsClassicDESC(bool value) { isClassicDESC_ = value; }
    int getUploadStatus() const { return uploadStatus_; }
    // 0 also empties the deferred actions.
    void setUploadStatus(int status);

private:
    CSNSManager();
    ~CSNSManager() override;
    CSNSManager(const CSNSManager&) = delete;
    CSNSManager& operator=(const CSNSManager&) = delete;

    // Sends one numbered action through the dispatcher.
    void send(int action, const std::string& params);
    void notifyAnswer(int action, int errcode);
    void handleFailure(int action, int errcode);
    void handleLoginAnswer(const rapidjson::Value& status);
    void handleArcadeAnswer(const rapidjson::Value& status);
    void handleScoresAnswer(const rapidjson::Value& status);
    static CUser* retainedNew();
    static void replace(CUser*& slot, CUser* user);

    std::string ptcode_;
    int phoneType_ = ENM_PHONE_TYPE_INITIAL;
    int channelType_ = ENM_APP_CHANNEL_INITIAL;
    bool isLogined_ = false;
    int loginedStatus_ = 0;
    bool isFBLogined_ = false;
    bool isOffLogin_ = false;
    bool isAutoLogin_ = false;
    bool isActionAutoLogin_ = false;
    int cacheLoginType_ = 0;
    bool isNewPoint_ = false;
    bool isTest_ = true;
    bool isArcadeDESC_ = true;
    bool isClassicDESC_ = true;
    int uploadStatus_ = 0;
    std::vector<STNetAction> deferredActions_;

    // Each retained while held.
    CUser* mySelf_ = nullptr;
    CUser* mySelfFacebook_ = nullptr;
    CUser* mySelfCache_ = nullptr;
    std::map<int, CUser*> users_;
    std::map<int64_t, CUser*> pluginUsers_;
    std::vector<CUser*> invitableFriends_;
    std::vector<int64_t> friendIds_;
    int guestUidCache_ = 0;
};
