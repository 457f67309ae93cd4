// CSNSManager: the Facebook plug-in's events and the auto-login step at start-up. One session leads to
// the profile, the friends, the leaderboard login (33 or 10) and the invitable friends.
#include "engine/base/log.h"
#include "platform/NativeUtils.h"
#include "sns/CSNSManager.h"
#include "sns/FacebookMgr.h"

// Drives the Facebook sign-in as a chain in which each plug-in event starts the next request: an
// open session asks for the profile, the profile for the friends, and the friends' answer starts
// the server login and the query for invitable friends. A params value of -1 breaks the chain.
// Whatever the outcome, the event is passed on to the observers, except for a cancelled login,
// which returns early.
void CSNSManager::OnNotify(int event, int params) {
    FacebookMgr* facebook = FacebookMgr::GetInstance();
    bool failed = false;
    if (params == -1) {
        engine::log("CSNSManager::OnNotify FB错误 err=========================nEvent=%d", event);
        facebook->SetLoginUnderWay(false);
        failed = true;
    } else {
        switch (event) {
            case 0:
                if (isOffLogin_) {
                    engine::log("CSNSManager::OnNotify 取消登陆回调");
                    return;
                }
                if (facebook->IsLogin()) {
                    // Without a network the profile request is not sent, and the event reaches the
                    // observers as a failure although the session is open.
                    if (NativeUtils::checkNet() == 0) {
                        failed = true;
                    } else {
                        engine::log("CSNSManager::OnNotify 登录成功----------开始获取token_business");
                        facebook->RequestMyselfInfo();
                    }
                }
                break;
            case 3:
                engine::log("CSNSManager::OnNotify 注销成功");
                setIsLogined(false);
                setIsOffLogin(false);
                break;
            case FacebookMgr::kMyInfo:
                engine::log("获取玩游戏的好友信息");
                facebook->RequestFriendInfo();
                break;
            case FacebookMgr::kFriends:
                setIsFBLogined(true);
                // Has to come after the kMyInfo step, because ActionLoginPlugin returns without
                // sending while the profile's id is 0.
                ActionLoginPlugin(ENM_PLUGIN_FACEBOOK);
                engine::log("FB获取所有好友信息。。。。");
                facebook->RequestALLFriends();
                break;
            case FacebookMgr::kInvitable:
                engine::log("所有好友查询完毕 size = %d", int(invitableFriends_.size()));
                break;
            default:
                break;
        }
    }
    STNotifyState state;
    state.succeed = !failed;
    state.errcode = failed ? -1 : 0;
    state.snsEvent = event;
    state.uid = 0;
    NotifyNetworkObserver(0, state);
}

void CSNSManager::OnAutoPluginLoaginedAction() {
    // Takes two calls: the first only arms the flag, the second clears it and performs the login.
    if (!isActionAutoLogin_) {
        setIsActionAutoLogin(true);
        return;
    }
    setIsActionAutoLogin(false);
    setIsFBLogined(true);
    setIsAutoLogin(false);
    engine::log("CSNSManager::OnAutoPluginLoagined 自动登录成功,属性更改");
    if (!isLogined_) ActionLoginPlugin(ENM_PLUGIN_FACEBOOK);
}

void CSNSManager::OnAutoPluginLoagined() { engine::log("//CSNSManager::OnAutoPluginLoagined()"); }
