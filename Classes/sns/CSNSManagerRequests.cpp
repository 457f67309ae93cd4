// CSNSManager: every request to the leaderboard server, with its parameter text. Text values are
// form-encoded so that a name, an e-mail address or a feedback text cannot add or change parameters;
// the texts are built in strings, so no value is cut or overflows.
#include <string>

#include "engine/base/log.h"
#include "net/CNetworkManager.h"
#include "platform/NativeUtils.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/SNSText.h"

using snstext::formEncode;

namespace {

std::string num(long long value) { return std::to_string(value); }

}  // namespace

void CSNSManager::send(int action, const std::string& params) {
    CNetworkManager::getNewworkManager()->RequestAction(action, params, -1, "", -1);
}

void CSNSManager::ActionLogin29(std::string name, int uid) {
    if (isLogined_ || isFBLogined_) return;
    CUser* my = GetMySelf();
    if (uid < 1) my->initZUNOData(name);
    std::string params = "ptcode=" + formEncode(ptcode_) + "&imei=" + formEncode(NativeUtils::getImei()) +
                         "&phoneType=" + num(phoneType_) + "&lcode=" + num(channelType_) +
                         "&username=" + formEncode(name) + "&uuid=" + num(uid) + "&img=" + num(my->headId);
    send(kActionGuestLogin, params);
    setIsLogined(true);
    OnSaveUserCacheData();
}

void CSNSManager::ActionLoginPlugin(ENMPLUGIN kind) {
    if (kind != ENM_PLUGIN_FACEBOOK) return;
    CUser* facebook = GetMySelfFacebook();
    if (facebook->m_i64Id == 0) {
        // Without the profile's id every such player would share the server's account of id 0.
        engine::log("SNS: no Facebook id yet; the Facebook login waits for the profile");
        return;
    }
    setIsOffLogin(false);
    facebook->utype = 0;
    setCacheLoginType(2);
    CUser* my = GetMySelf();
    std::string params = "ptcode=" + formEncode(ptcode_) + "&facebookID=" + num(facebook->m_i64Id) +
                         "&username=" + formEncode(facebook->name) + "&email=" + formEncode(facebook->email) +
                         "&imei=" + formEncode(NativeUtils::getImei()) + "&phoneType=" + num(phoneType_) +
                         "&lcode=" + num(channelType_);
    if (my->utype == 1 && my->uid != 0) {
        // Binds Facebook to the account the player already has on the game's server.
        send(kActionBindFacebook, params + "&uuid=" + num(my->uid));
    } else {
        send(kActionFacebookLogin, params);
    }
}

void CSNSManager::ActionQueryMyAllScores() {
    send(kActionQueryArcade, "ptcode=" + formEncode(ptcode_) + "&modal=1");
    send(kActionQueryScores, "ptcode=" + formEncode(ptcode_));
}

void CSNSManager::ActionUploadScore(int level, int score) {
    if (!isLogined_ && !isFBLogined_) {
        engine::log("CSNSManager::ActionUploadScore 用户未登录，不上传");
        return;
    }
    if (level < 1) return;
    CUser* my = GetMySelf();
    if (my->utype == 0 && level <= CUser::kLevels) {
        my->worldSort[size_t(level - 1)] = 0;
        GetMySelfCache()->worldSort[size_t(level - 1)] = 0;
    }
    send(kActionUploadScore,
         "score=" + num(score) + "&level=" + num(level) + "&ptcode=" + formEncode(ptcode_) + "&uuid=" + num(my->uid));
    setUploadStatus(1);
}

void CSNSManager::ActionArcadeUploadScore(int modal, int level, int score) {
    if (!isLogined_ && !isFBLogined_) {
        engine::log("CSNSManager::ActionUploadScore 用户未登录，不上传");
        return;
    }
    if (modal < 1) return;
    CUser* my = GetMySelf();
    my->arcadeSort = 0;
    GetMySelfCache()->arcadeSort = 0;
    send(kActionArcadeUpload, "score=" + num(score) + "&modal=" + num(modal) + "&level=" + num(level) +
                                  "&ptcode=" + formEncode(ptcode_) + "&uuid=" + num(my->uid));
    setUploadStatus(1);
}

void CSNSManager::ActionFeedback(std::string text, std::string /*other: not sent*/) {
    send(kActionFeedback, "feedback.ptcode=" + formEncode(ptcode_) + "&feedback.fkcontent=" + formEncode(text) +
                              "&feedback.imei=" + formEncode(NativeUtils::getImei()) + "&feedback.phonetype=2");
}

void CSNSManager::OnWaitNetActionsHandle() {
    // Sending may defer again; walk a copy so the list can change underneath.
    std::vector<STNetAction> actions = deferredActions_;
    for (const STNetAction& action : actions) send(action.id, action.params);
    setUploadStatus(0);
}
