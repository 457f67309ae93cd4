// FacebookMgr: the plug-in's answers and the graph requests. JSON from the plug-in is type-checked; a
// value of the wrong type is skipped with a log line, never trusted.
#include "sns/FacebookMgr.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <rapidjson/document.h>

#include "app/Settings.h"
#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "net/BoundedJson.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/FacebookInterface.h"
#include "sns/SNSText.h"

namespace {

using rapidjson::Value;

// Passes graph requests, posts and logouts to the Java plug-in and turns what comes back into
// records. An answer enters at OnGetResponse with its request type; ProcessJsonResponse stores the
// profile, the friends and the invitable friends in CSNSManager, and keeps the business token and
// its id in this object. Observers are told afterwards, with 0 for a handled answer and -1 for an
// empty one. The profile has to arrive before CSNSManager can send its Facebook login, because
// that login needs the id. g_manager holds the one instance, made on first use.
FacebookMgr* g_manager = nullptr;

// Gives null for a value that is not an object as well, so nested lookups can be chained without
// checking each type first.
const Value* member(const Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A missing value and one of another type both become "". The stored length is used, so a zero
// byte inside the text does not cut it.
std::string stringOf(const Value* v) {
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : "";
}

// Graph ids come as decimal strings; a plain number is taken too. False for anything else.
bool idOf(const Value* v, int64_t* id) {
    // The target is written only on success, so a caller's earlier id survives a failed read.
    if (v && v->IsInt64()) {
        *id = v->GetInt64();
        return true;
    }
    // The length limit is that of the largest int64_t. Only digits pass, so "12a" or "-5" is
    // refused rather than read in part.
    if (!v || !v->IsString() || v->GetStringLength() == 0 || v->GetStringLength() > 19) return false;
    for (rapidjson::SizeType i = 0; i < v->GetStringLength(); ++i)
        if (v->GetString()[i] < '0' || v->GetString()[i] > '9') return false;
    *id = std::strtoll(v->GetString(), nullptr, 10);
    return true;
}

}  // namespace

FacebookMgr* FacebookMgr::GetInstance() {
    if (!g_manager) g_manager = new FacebookMgr();
    return g_manager;
}

// The pointer is cleared before the reference is given up, so a GetInstance call made during
// destruction gets a new manager instead of the dying one. During OnGetResponse the object lives
// on until that call returns.
void FacebookMgr::Release() {
    if (!g_manager) return;
    FacebookMgr* manager = g_manager;
    g_manager = nullptr;
    manager->release();
}

// Types without a graph path give null, which FacebookInterface::request passes on as "".
const char* FacebookMgr::PathOf(int type) {
    switch (type) {
        case kMyInfo:
            return "/me";
        case kFriends:
            return "/me/friends";
        case kInvitable:
            return "me/invitable_friends";
        case kTokenBusiness:
            return "/me?fields=token_for_business";
        default:
            return nullptr;
    }
}

void FacebookMgr::CommonRequest(int type) { FacebookInterface::request(type, PathOf(type), ""); }

void FacebookMgr::SendRequest() { FacebookInterface::sendRequests(); }

void FacebookMgr::Logout() {
    FacebookInterface::logout();
    loginUnderWay_ = false;
}

bool FacebookMgr::IsLogin() { return FacebookInterface::isLogin(); }

void FacebookMgr::ShareScreenShot() {
    engine::log("FacebookMgr::ShareScreenShot %s", sharePicturePath_.c_str());
    // A shareScore_ of 42 gives "So vulnerable, 42 is a piece cake."
    std::string message = "So vulnerable, " + std::to_string(shareScore_) + " is a piece cake.";
    FacebookInterface::postStatus("WallHoppers", "Share", message, settings::shareLink(), sharePicturePath_);
}

void FacebookMgr::OnGetResponse(int type, const char* json) {
    engine::RetainForCall keep(this);  // an observer may drop the manager while it is notified
    std::string text = json ? json : "";
    // Type 0 with an open session may come without any text, so it must be tested before the empty
    // answer is treated as a failure.
    if (type == 0 && IsLogin()) {
        engine::log("登陆test");
    } else if (text.empty()) {
        // An empty profile answer leaves no identity to log in with, so the session is closed
        // before observers hear of it.
        if (type == kMyInfo) Logout();
        // While errorReported_ is set, further empty answers return silently, so a run of failing
        // requests gives observers a single -1.
        if (!errorReported_) {
            errorReported_ = true;
            NotifyObserver(type, -1);
        }
        return;
    }
    switch (type) {
        // Types for sharing and for sending requests continue with the action itself, and only if
        // the plug-in now has a session.
        case kShare:
            if (IsLogin()) ShareScreenShot();
            break;
        case kSendRequests:
            if (IsLogin()) FacebookInterface::sendRequests();
            break;
        case kMyInfo:
        case kFriends:
        case kInvitable:
        case 13:
        case kTokenBusiness:
            ProcessJsonResponse(type, text.c_str());
            break;
        default:
            break;
    }
    // Comes last so that observers who read the profile or the lists find them already updated.
    NotifyObserver(type, 0);
}

void FacebookMgr::ProcessJsonResponse(int type, const char* json) {
    // A null text becomes "", which does not parse and so ends in the ignored branch below.
    if (!json) json = "";
    rapidjson::Document doc;
    const boundedjson::Result parsed =
        boundedjson::parse(doc, json, std::strlen(json), engine::limits::kMaxAnswerBytes);
    // An answer beyond the parser's limits is logged apart from one that is simply not an object;
    // both leave the records untouched.
    if (parsed.pastLimit()) {
        engine::log("SNS: Facebook answer %d refused: %s; ignored", type, parsed.reason().c_str());
        return;
    }
    if (!parsed.ok() || !doc.IsObject()) {
        engine::log("SNS: Facebook answer %d is not a JSON object; ignored", type);
        return;
    }
    CSNSManager* sns = CSNSManager::GetInstance();
    switch (type) {
        case kMyInfo: {
            engine::log("FBACTION_REQ_MYINFO====%s", json);
            CUser* me = sns->GetMySelfFacebook();
            int64_t id = 0;
            // A profile without a usable id keeps the earlier one, and likewise a missing name or
            // email leaves the old text. ActionLoginPlugin sends nothing while this id is 0.
            if (idOf(member(doc, "id"), &id)) {
                me->m_i64Id = id;
            } else {
                engine::log("SNS: Facebook profile without a usable id; the id is kept");
            }
            me->utype = 0;
            const Value* name = member(doc, "name");
            if (name && name->IsString()) me->name = stringOf(name);
            const Value* email = member(doc, "email");
            if (email && email->IsString()) me->email = stringOf(email);
            break;
        }
        case kFriends: {
            engine::log("FBACTION_REQ_FRIENDINFO====%s", json);
            // Cleared before data is examined, so an answer without a data array leaves the friend
            // list empty.
            sns->GetFriendIds().clear();
            const Value* data = member(doc, "data");
            if (!data || !data->IsArray()) break;
            for (const Value& entry : data->GetArray()) {
                int64_t id = 0;
                if (!idOf(member(entry, "id"), &id)) continue;  // a friend without an id cannot be stored
                // The new user is autoreleased and lives on only because the store retains it. Its
                // id must be set before AddPluginUser, since the store is a map keyed by that id.
                CUser* user = CUser::create();
                user->utype = 0;
                user->m_i64Id = id;
                user->name = stringOf(member(entry, "name"));
                sns->AddPluginUser(user);
                sns->GetFriendIds().push_back(id);
            }
            break;
        }
        case kInvitable: {
            // The old list goes first, so the limit below counts only entries of this answer.
            sns->ClearInvitableFriends();
            engine::log("FacebookMgr::  获取所有好友");
            const Value* data = member(doc, "data");
            if (data && data->IsArray()) {
                for (const Value& entry : data->GetArray()) {
                    if (sns->GetInvitableFriends().size() >= CSNSManager::kMaxInvitableFriends) break;
                    CUser* user = CUser::create();
                    // The id stays text here and is not put through idOf, so an invitable friend
                    // whose id is not a number is kept.
                    user->pluginId = stringOf(member(entry, "id"));
                    // The limit counts bytes, not characters: of six characters of three bytes
                    // each, 18 bytes, the first five remain.
                    user->name =
                        snstext::cutAtCharBoundary(stringOf(member(entry, "name")), CSNSManager::kInvitableNameBytes);
                    // The address sits at picture.data.url. A step missing on the way gives
                    // photoUrl "", and the friend is still added.
                    const Value* picture = member(entry, "picture");
                    const Value* pictureData = picture ? member(*picture, "data") : nullptr;
                    user->photoUrl = stringOf(pictureData ? member(*pictureData, "url") : nullptr);
                    sns->AddInvitableFriend(user);
                    engine::log("strName =%s, ", user->name.c_str());
                }
            }
            // Runs even when no data array came, so the cache is written after the list was
            // emptied too.
            sns->OnSaveUserCacheData();
            break;
        }
        case kTokenBusiness: {
            engine::log("FBACTION_REQ_TOKEN_BUSINESS =%s", json);
            int64_t id = 0;
            // An unusable id leaves m_i64ID as it was, whereas the token is replaced by every such
            // answer and becomes "" when it is absent.
            if (idOf(member(doc, "id"), &id)) m_i64ID = id;
            m_sToken_business = stringOf(member(doc, "token_for_business"));
            engine::log("FBACTION_REQ_TOKEN_BUSINESS m_i64ID=%lld,m_sToken_business=%s", (long long)m_i64ID,
                        m_sToken_business.c_str());
            break;
        }
        default:
            break;
    }
}
