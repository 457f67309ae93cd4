// CSNSManager: what every answer of the leaderboard server does. Each payload is type-checked whole
// before anything changes; one that does not have the documented shape counts as a failed answer.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "net/BoundedJson.h"
#include "net/CNetworkManager.h"
#include "platform/NativeUtils.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/FacebookMgr.h"

namespace {

using rapidjson::Value;

// Turns a finished request into changes of the player's records and, except for picture uploads
// and cancelled logins, a notice to the network observers. The entry point parses the text, takes
// errcode and status from it and checks the shape; a handler for the action then updates the own
// user, saves the cache and may send further requests. A login starts the arcade and level score
// queries, whose answers upload what the device has better. Failures go through handleFailure with
// a non-zero errcode, and kMalformed is the errcode used when the answer gave no usable one.
constexpr int kMalformed = -1;

// A missing key passes too, because the handlers put a default in its place through intOr. IsInt
// holds only for whole numbers that fit 32 bits, so 3000000000 or 2.0 fails.
bool isIntOrNull(const Value* v) { return !v || v->IsNull() || v->IsInt(); }
int intOr(const Value* v, int fallback) { return v && v->IsInt() ? v->GetInt() : fallback; }

// Null stands both for an absent key and for a value that is not an object, so callers test one
// pointer. FindMember is used because RapidJSON's operator[] asserts on an absent key.
const Value* member(const Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A sign, a space or an empty text is refused, so strtoll later reads the whole string. The
// largest int64_t has 19 digits; a 19-digit number above it comes out of strtoll as that largest
// value.
bool isDecimalDigits(const Value* v) {
    if (!v || !v->IsString() || v->GetStringLength() == 0 || v->GetStringLength() > 19) return false;
    const char* s = v->GetString();
    for (rapidjson::SizeType i = 0; i < v->GetStringLength(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The payload checks, by action: true when the status can be used as it stands.
bool isLoginStatus(const Value* status) {
    return status && status->IsObject() && member(*status, "uuid") && member(*status, "uuid")->IsInt();
}

// An empty object passes and is read by handleArcadeAnswer as level 0, score 0 and modal 1.
bool isArcadeStatus(const Value* status) {
    return status && status->IsObject() && isIntOrNull(member(*status, "level")) &&
           isIntOrNull(member(*status, "score")) && isIntOrNull(member(*status, "modal"));
}

// One text or fraction among the entries refuses the whole list, so scores are not half updated.
// Null entries pass and are read as 0; an empty list passes and changes no score.
bool isScoresStatus(const Value* status) {
    if (!status || !status->IsArray()) return false;
    for (const Value& entry : status->GetArray())
        if (!entry.IsNull() && !entry.IsInt()) return false;
    return true;
}

}  // namespace

void CSNSManager::OnNetworkCallbackDataParse(HttpState state) {
    engine::log("CSNSManager::OnNetworkCallbackDataParse()");
    const int action = state.action.id;
    if (isTest_) engine::log("data = %d,%s", action, state.data.c_str());

    rapidjson::Document doc;
    int errcode = kMalformed;
    // Points into doc and is valid only as long as doc lives; the handlers copy what they keep.
    const Value* status = nullptr;
    if (state.parsed) {
        // The request checked this text under the same limits; a caller that did not is refused here.
        const boundedjson::Result parsed =
            boundedjson::parse(doc, state.data.data(), state.data.size(), engine::limits::kMaxAnswerBytes);
        if (!parsed.ok()) {
            engine::log("SNS: answer to action %d refused: %s; handled as failed", action, parsed.reason().c_str());
        } else if (doc.IsObject()) {
            errcode = intOr(member(doc, "errcode"), kMalformed);
            status = member(doc, "status");
        }
    }
    // Only the success handlers dereference status, so the shape is checked only for errcode 0. A
    // new action whose handler reads status needs its own case here, or it could be handed a null
    // pointer.
    if (errcode == 0) {
        bool usable = true;
        switch (action) {
            case kActionGuestLogin:
            case kActionFacebookLogin:
            case kActionBindFacebook:
                usable = isLoginStatus(status);
                break;
            case kActionQueryArcade:
                usable = isArcadeStatus(status);
                break;
            case kActionQueryScores:
                usable = isScoresStatus(status);
                break;
            default:
                break;
        }
        if (!usable) {
            engine::log("SNS: answer to action %d has a status of the wrong shape; handled as failed", action);
            errcode = kMalformed;
        }
    }

    // The state is brought up to date before the observers hear of the failure. A picture upload
    // ends without a notice here, just as it does when it succeeds.
    if (errcode != 0) {
        handleFailure(action, errcode);
        if (action == kActionUploadPicture) return;
        notifyAnswer(action, errcode);
        return;
    }

    switch (action) {
        case kActionGuestLogin:
        case kActionFacebookLogin:
        case kActionBindFacebook:
            // The login was called off while its request was under way: the answer is dropped
            // before it touches the own user, and observers are not told.
            if (isOffLogin_) {
                engine::log("取消登陆回调");
                return;
            }
            handleLoginAnswer(*status);
            break;
        case kActionQueryArcade:
            handleArcadeAnswer(*status);
            break;
        case kActionQueryScores:
            handleScoresAnswer(*status);
            break;
        case kActionUploadScore:
        case kActionArcadeUpload:
            engine::log("积分上传成功");
            setIsNewPoint(true);
            // Actions deferred during an upload go out once it is answered, and the upload status
            // then returns to 0, which empties their list. A failed upload sends them too, so they
            // do not stay waiting.
            OnWaitNetActionsHandle();
            break;
        case kActionUploadPicture:
            engine::log("头像上传成功=。=!!!");
            if (isTest_) NativeUtils::showToast("头像上传成功!");
            return;
        case kActionFeedback:
            engine::log("反馈成功！！！");
            NativeUtils::onResultFeedback(true);
            break;
        default:
            break;
    }
    notifyAnswer(action, 0);
}

// Observers tell answers apart by the action number and read the outcome from succeed and errcode;
// snsEvent and uid are -1 for every notice sent from here.
void CSNSManager::notifyAnswer(int action, int errcode) {
    engine::log("CSNSManager通知网络回调 NotifyNetworkObserver _RequestAction=%d", action);
    STNotifyState notify;
    notify.succeed = errcode == 0;
    notify.errcode = errcode;
    notify.snsEvent = -1;
    notify.uid = -1;
    NotifyNetworkObserver(action, notify);
}

void CSNSManager::handleFailure(int action, int errcode) {
    if (errcode == 6) {
        engine::log("用户登录已失效！！");
        // Only 0 moves to 1, so another status already set is kept. The next successful login
        // answer puts it back to 0.
        if (loginedStatus_ == 0) setLoginedStatus(1);
    }
    switch (action) {
        case kActionUploadPicture:
            engine::log("头像上传失败>_<!!!");
            if (isTest_) NativeUtils::showToast("头像上传失败>_<!!!");
            break;
        case kActionUploadScore:
        case kActionArcadeUpload:
            setUploadStatus(2);
            setIsNewPoint(false);
            engine::log("积分上传失败>_<!!!");
            OnWaitNetActionsHandle();
            break;
        case kActionFacebookLogin:
            // With utype 1 the own user is still an account of the game's server, so the Facebook
            // session is closed when its login fails. A user already of utype 0 keeps the session.
            if (GetMySelf()->utype == 1) FacebookMgr::GetInstance()->Logout();
            break;
        case kActionFeedback:
            engine::log("反馈失败");
            NativeUtils::onResultFeedback(false);
            break;
        default:
            break;
    }
}

// Updates the own user in place: texts, head and Facebook id that the answer leaves out keep their
// values, while a missing utype becomes 1. The uuid is read without a test, so isLoginStatus must
// have passed first.
void CSNSManager::handleLoginAnswer(const Value& status) {
    setIsOffLogin(false);
    const int uid = member(status, "uuid")->GetInt();
    const int utype = intOr(member(status, "utype"), 1);
    NativeUtils::addAlias(std::to_string(uid).c_str());

    CUser* my = GetMySelf();
    my->uid = uid;
    my->utype = utype;
    const Value* username = member(status, "username");
    if (username && username->IsString()) convertUtf8(my->name, username->GetString());
    if (utype == 1) {
        const Value* email = member(status, "email");
        if (email && email->IsString()) my->email.assign(email->GetString(), email->GetStringLength());
    } else {
        const Value* facebookId = member(status, "facebookID");
        if (isDecimalDigits(facebookId)) {
            my->m_i64Id = std::strtoll(facebookId->GetString(), nullptr, 10);
            // The name from the Facebook profile steps in only when the server sent no username
            // and the profile has one.
            if (!(username && username->IsString()) && !GetMySelfFacebook()->name.empty())
                my->name = GetMySelfFacebook()->name;
        }
    }
    const Value* img = member(status, "img");
    if (img && img->IsString()) {
        std::string text(img->GetString(), img->GetStringLength());
        // The text is either the number of a built-in head or a picture address. "5" selects head
        // 5 and leaves photoUrl alone; "12" is past the last head, 11, so it is logged and the old
        // head stays.
        if (NativeUtils::isNum(text)) {
            int head = std::atoi(text.c_str());
            if (head >= 0 && head < CUser::kHeads)
                my->headId = head;
            else
                engine::log("SNS: head number %s is not one of the built-in heads; kept %d", text.c_str(), my->headId);
        } else {
            my->photoUrl = text;
        }
    }
    // A Facebook account with no known picture address gets the local photo for this uid uploaded,
    // if that file exists.
    if (my->utype == 0 && my->photoUrl.empty()) {
        std::string uidText = std::to_string(uid);
        std::string path = GetPhotoPathById(uidText);
        if (engine::FileUtils::getInstance()->isFileExist(path)) {
            engine::log("执行上传图片");
            CNetworkManager::getNewworkManager()->RequestUploadHeadActoin(uidText, path, "", kActionUploadPicture);
        }
    }
    engine::log("登录头像url=%s", my->photoUrl.c_str());
    // This must come before the queries below: their answers may call the upload methods, which
    // return at once while no login is recorded.
    setIsLogined(true);
    setLoginedStatus(0);
    OnSaveUserCacheData();
    ActionQueryMyAllScores();
}

void CSNSManager::handleArcadeAnswer(const Value& status) {
    const int level = intOr(member(status, "level"), 0);
    const int score = intOr(member(status, "score"), 0);
    const int modal = intOr(member(status, "modal"), 1);
    CUser* my = GetMySelf();
    const int localLevel = my->arcadeLevel;
    const int localScore = my->arcadeScore;
    // The level decides first, then the score. Local level 5 against 7 on the server takes over
    // the server's level and score together. Local 7 against 5, or level 5 on both with 900 here
    // and 600 there, uploads the local pair.
    if (localLevel < level) {
        my->arcadeLevel = level;
        my->arcadeScore = score;
    } else if (level < localLevel || (level == localLevel && score < localScore)) {
        ActionArcadeUploadScore(modal, localLevel, localScore);
    }
    engine::log("查询无尽模式分数完成--自己的所有分数======================");
    OnSaveUserCacheData();
}

void CSNSManager::handleScoresAnswer(const Value& status) {
    CUser* my = GetMySelf();
    engine::log("GetMySelf()->m_vScore[0] = %d", my->m_vScore[0]);
    // Entries past the last level are ignored. When the list is shorter, the levels beyond its end
    // keep their local scores.
    const rapidjson::SizeType count = std::min<rapidjson::SizeType>(status.Size(), CUser::kLevels);
    for (rapidjson::SizeType k = 0; k < count; ++k) {
        const int server = status[k].IsInt() ? status[k].GetInt() : 0;
        const int local = my->m_vScore[k];
        // With isClassicDESC_ the higher score wins: local 500 against 300 is better, 300 against
        // 500 is not. Without it the lower one wins and a server 0 counts as no score, so local 40
        // beats both 60 and 0.
        const bool localBetter = isClassicDESC_ ? server < local : (local < server || server == 0);
        // Index k is level k + 1 for the server. A winning local score is uploaded and stays in
        // the record; a local 0 is not sent, and the server's value is stored.
        if (localBetter && local > 0)
            ActionUploadScore(int(k) + 1, local);
        else
            my->m_vScore[k] = server;
    }
    engine::log("查询分数完成--自己的所有分数======================");
    OnSaveUserCacheData();
}
