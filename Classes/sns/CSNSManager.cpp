// CSNSManager: the singleton, its start-up, the user stores and the cache file.
#include "sns/CSNSManager.h"

#include <algorithm>
#include <utility>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "net/CNetworkManager.h"
#include "sns/CUser.h"
#include "sns/FacebookMgr.h"
#include "sns/SNSText.h"
#include "sns/UserCache.h"

namespace {
CSNSManager* g_instance = nullptr;
}

// Creates the client on first use. g_instance is set only after the constructor returns, so
// nothing the constructor runs may call GetInstance: it would still find null and start another
// client.
CSNSManager* CSNSManager::GetInstance() {
    if (!g_instance) g_instance = new CSNSManager();
    return g_instance;
}

// A later GetInstance builds a new client, which reads the cache file again; pointers to the old
// client or to users only it retained are invalid by then.
void CSNSManager::DestroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

CSNSManager::CSNSManager() {
    // Runs with all user slots still empty; the getters it calls create the objects that the cache
    // data is loaded into.
    OnLoadUserCacheData();
    setAPPChannelType(ENM_APP_CHANNEL_INITIAL);
    setPhoneType(ENM_PHONE_TYPE_INITIAL);
}

CSNSManager::~CSNSManager() {
    CNetworkManager* network = CNetworkManager::getNewworkManager();
    // The parser and the observer are detached before the users are released, so no later answer
    // or Facebook event is delivered to a client being torn down.
    network->SetAnswerParser(nullptr);
    FacebookMgr::GetInstance()->DelObserver(this);
    // These slots are filled on demand, so a null one just means that user was never asked for.
    for (CUser** slot : {&mySelf_, &mySelfFacebook_, &mySelfCache_})
        if (*slot) (*slot)->release();
    RemoveUsers();
    RemovePluginUsers();
    ClearInvitableFriends();
}

void CSNSManager::InitSNS(std::string productCode, bool testChannel) {
    setPTCODE(productCode);
    CNetworkManager* network = CNetworkManager::getNewworkManager();
    network->SetNetChannel(testChannel ? 1 : 0);
    // The callback captures no pointer and looks the client up for each answer, so it does not
    // hold on to one particular instance.
    network->SetAnswerParser(
        [](HttpState state) { CSNSManager::GetInstance()->OnNetworkCallbackDataParse(std::move(state)); });
    network->SetDebugLog(isTest_);
    setAPPChannelType(ENM_APP_CHANNEL_INITIAL);
    setPhoneType(ENM_PHONE_TYPE_INITIAL);
    setPhoneType(ENM_PHONE_TYPE_STARTED);
    setAPPChannelType(ENM_APP_CHANNEL_STARTED);
    // Once per client: a second start-up must not make every Facebook event arrive twice.
    const auto& observers = FacebookMgr::GetInstance()->getObservers();
    if (std::find(observers.begin(), observers.end(), this) == observers.end())
        FacebookMgr::GetInstance()->AddObserver(this);
    OnAutoPluginLoaginedAction();
    engine::log("CSNSManager::InitSNS 初始化成功!!");
}

void CSNSManager::setIsTest(bool value) {
    isTest_ = value;
    CNetworkManager::getNewworkManager()->SetDebugLog(value);
}

void CSNSManager::setUploadStatus(int status) {
    uploadStatus_ = status;
    // Status 0 drops the deferred actions without running them; other values leave them queued.
    if (status == 0) deferredActions_.clear();
}

std::string CSNSManager::GetUserCachePath() {
    return engine::FileUtils::getInstance()->getWritablePath() + usercache::kFileName;
}

std::string CSNSManager::GetPhotoPathById(const std::string& idText) {
    return engine::FileUtils::getInstance()->getWritablePath() + "zuno_sns_" + idText + ".jpg";
}

void CSNSManager::OnSaveUserCacheData() {
    engine::log("CSNSManager::OnSaveUserCacheData()====start");
    usercache::save(GetUserCachePath(), *GetMySelf(), *GetMySelfCache(), guestUidCache_);
    engine::log("CSNSManager::OnSaveUserCacheData()====end");
}

void CSNSManager::OnLoadUserCacheData() {
    usercache::load(GetUserCachePath(), *GetMySelf(), *GetMySelfCache(), guestUidCache_);
}

void CSNSManager::convertUtf8(std::string& dst, const char* src) { snstext::convertUtf8(dst, src); }

std::string CSNSManager::GetOwnUserName() { return GetMySelf()->name; }

// --- user stores -------------------------------------------------------------------------------------

CUser* CSNSManager::retainedNew() {
    // The retain is the reference the slot or map owns. Each stored user is matched by one release
    // when it is replaced, removed or cleared.
    CUser* user = CUser::create();
    user->retain();
    return user;
}

// Swaps the user in a slot, which may be a member or a map value, hence the reference to the
// pointer. The new user is retained before the old one is released, in case the old one holds the
// last reference to it. The slot may be empty, but the user must not be null; callers check that.
void CSNSManager::replace(CUser*& slot, CUser* user) {
    if (user == slot) return;
    user->retain();
    if (slot) slot->release();
    slot = user;
}

// Never returns null: the first call makes an empty user. The caller gets a borrowed pointer and
// must retain it to keep it beyond a SetMySelf.
CUser* CSNSManager::GetMySelf() {
    if (!mySelf_) mySelf_ = retainedNew();
    return mySelf_;
}

void CSNSManager::SetMySelf(CUser* user) {
    if (user) replace(mySelf_, user);
}

CUser* CSNSManager::GetMySelfFacebook() {
    if (!mySelfFacebook_) mySelfFacebook_ = retainedNew();
    return mySelfFacebook_;
}

CUser* CSNSManager::GetMySelfCache() {
    if (!mySelfCache_) mySelfCache_ = retainedNew();
    return mySelfCache_;
}

// Keyed by the uid at the time of adding, with a later user of the same uid replacing the earlier.
// The uid must not change while stored: a user added as 5 and then renumbered 9 stays under 5, and
// RemoveUser would look under 9.
void CSNSManager::AddUser(CUser* user) {
    if (!user) return;
    auto it = users_.find(user->uid);
    if (it != users_.end()) {
        replace(it->second, user);
    } else {
        user->retain();
        users_[user->uid] = user;
    }
}

void CSNSManager::RemoveUser(CUser* user) {
    if (!user) return;
    auto it = users_.find(user->uid);
    // The pointer is compared as well, so a different object that merely shares the uid does not
    // evict the stored one.
    if (it != users_.end() && it->second == user) {
        users_.erase(it);
        user->release();
    }
}

void CSNSManager::RemoveUser(int uid) {
    auto it = users_.find(uid);
    if (it == users_.end()) return;
    // The pointer is copied out first because erase invalidates the iterator; releasing last means
    // the map never holds a user that may be gone.
    CUser* user = it->second;
    users_.erase(it);
    user->release();
}

void CSNSManager::RemoveUsers() {
    std::map<int, CUser*> users;
    // The store is emptied before the first release, so code run by a user's destruction sees an
    // empty map and not half-released entries.
    users.swap(users_);
    for (auto& entry : users) entry.second->release();
}

// A lookup that also inserts: an unknown uid gets a blank user with only the uid set, which stays
// in the store and can be filled in later. Callers need no null check, but cannot use this to test
// whether a user is known.
CUser* CSNSManager::GetUserByUID(int uid) {
    auto it = users_.find(uid);
    if (it != users_.end()) return it->second;
    CUser* user = retainedNew();
    user->uid = uid;
    users_[uid] = user;
    return user;
}

// Works as AddUser does, but in a separate map keyed by the 64-bit id, so that id must likewise
// stay unchanged while the user is stored.
void CSNSManager::AddPluginUser(CUser* user) {
    if (!user) return;
    auto it = pluginUsers_.find(user->m_i64Id);
    if (it != pluginUsers_.end()) {
        replace(it->second, user);
    } else {
        user->retain();
        pluginUsers_[user->m_i64Id] = user;
    }
}

void CSNSManager::RemovePluginUser(CUser* user) {
    if (!user) return;
    auto it = pluginUsers_.find(user->m_i64Id);
    if (it != pluginUsers_.end() && it->second == user) {
        pluginUsers_.erase(it);
        user->release();
    }
}

void CSNSManager::RemovePluginUser(int64_t id) {
    auto it = pluginUsers_.find(id);
    if (it == pluginUsers_.end()) return;
    CUser* user = it->second;
    pluginUsers_.erase(it);
    user->release();
}

void CSNSManager::RemovePluginUsers() {
    std::map<int64_t, CUser*> users;
    users.swap(pluginUsers_);
    for (auto& entry : users) entry.second->release();
}

// The ids come in ascending order, as the map keeps them, and include blank users made by
// GetPluginUserBy64ID.
std::vector<int64_t> CSNSManager::GetPluginUser64IDs() const {
    std::vector<int64_t> ids;
    ids.reserve(pluginUsers_.size());
    for (const auto& entry : pluginUsers_) ids.push_back(entry.first);
    return ids;
}

// Like GetUserByUID, creates and keeps a blank user for an unknown id, so the result is never null
// and a mere lookup can lengthen the id list.
CUser* CSNSManager::GetPluginUserBy64ID(int64_t id) {
    auto it = pluginUsers_.find(id);
    if (it != pluginUsers_.end()) return it->second;
    CUser* user = retainedNew();
    user->m_i64Id = id;
    pluginUsers_[id] = user;
    return user;
}

void CSNSManager::ClearInvitableFriends() {
    std::vector<CUser*> users;
    users.swap(invitableFriends_);
    for (CUser* user : users) user->release();
}

// False means that no reference was taken, because the user is null or the list is full.
// Duplicates are not filtered: a user added twice is retained twice, and ClearInvitableFriends
// releases it twice.
bool CSNSManager::AddInvitableFriend(CUser* user) {
    if (!user || invitableFriends_.size() >= kMaxInvitableFriends) return false;
    user->retain();
    invitableFriends_.push_back(user);
    return true;
}
