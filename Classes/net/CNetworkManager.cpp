// The dispatcher singleton, the base URLs by channel and the action path table.
#include "net/CNetworkManager.h"

#include <algorithm>

#include "app/Settings.h"
#include "net/CHttpClient.h"
#include "net/CSNSRequest.h"

namespace {

// Turns an action number into an HTTP request: the number picks a path from the table, the path is
// appended to the current channel's base URL, and a CSNSRequest starts the transfer. Each request
// stays in a retained list until it has handed its answer to the parser and removes itself.
// Nothing is locked, so everything here must stay on the frame-loop thread.
CNetworkManager* g_manager = nullptr;

// Index = action number; null = no path.
const char* const kActionPaths[] = {
    nullptr,
    "login.action",                   // 1
    "getscore.action",                // 2
    "getallscore.action",             // 3
    "uploadscore28.action",           // 4
    "getversion.action",              // 5
    "getworldsort26.action",          // 6
    "getmyworldsort26.action",        // 7
    "registertest26.action",          // 8
    "logout.action",                  // 9
    "logintest26.action",             // 10
    "publickey.action",               // 11
    "updateinfotest26.action",        // 12
    "getclientstepsort26.action",     // 13
    nullptr,                          // 14
    "getmyworldsortbypage26.action",  // 15
    "getscore27.action",              // 16
    "fbuploadimg27.action",           // 17
    "fbuploadimg!upload.action",      // 18
    "fbuploadimg.action",             // 19
    "userfeedbacksave.action",        // 20
    "getlevelmaxscore.action",        // 21
    "getmaxlevel.action",             // 22
    "uploadendless.action",           // 23
    "getendlesssort.action",          // 24
    "getendlessscore.action",         // 25
    "uploadmodal.action",             // 26
    "getendlessuser.action",          // 27
    "pkmatch.action",                 // 28
    "getsortbylevel.action",          // 29
    "getsortbylevel.action",          // 30
    "logintest29.action",             // 31
    "deleteuser.action",              // 32
    "loginbingfb.action",             // 33
};

}  // namespace

CNetworkManager* CNetworkManager::getNewworkManager() {
    if (!g_manager) {
        g_manager = new CNetworkManager();
        g_manager->init();
        g_manager->serverAddress_ = "";
        g_manager->channel_ = 0;
        g_manager->setUrlFirst();
        g_manager->SetNetChannel(g_manager->channel_);
        // Replaces the client's default of 30 s for transfers sent from now on. It bounds the
        // picture uploads, which are forms; numbered actions are POSTs and run under the connect
        // time-out.
        CHttpClient::getInstance()->setTimeoutForRead(15);
    }
    return g_manager;
}

// Drops the reference that creation left with g_manager, cleared first so that a lookup during
// destruction cannot return the dying object.
void CNetworkManager::destroyInstance() {
    if (!g_manager) return;
    CNetworkManager* manager = g_manager;
    g_manager = nullptr;
    manager->release();
}

// Releases only the list's references. A request still in transfer lives on through its call-back,
// and its answer then reaches a newly built dispatcher, which has no parser until one is set.
CNetworkManager::~CNetworkManager() {
    for (CSNSRequest* request : requests_) request->release();
}

void CNetworkManager::SetNetChannel(ENMNetChannel channel) {
    if (channel < 0 || channel > 3) return;
    channel_ = channel;
    setUrlFirst();
}

void CNetworkManager::setUrlFirst() {
    if (channel_ < 0 || channel_ > 3) return;
    serverAddress_ = settings::leaderboardBaseUrl(channel_);
}

std::string CNetworkManager::GetRequestUrlByID(int id) const {
    constexpr int kCount = static_cast<int>(sizeof(kActionPaths) / sizeof(kActionPaths[0]));
    // The table has 34 entries, so 17 gives "fbuploadimg27.action", while -1, 14 and 34 give "",
    // which callers take as nothing to send.
    if (id < 0 || id >= kCount || !kActionPaths[id]) return "";
    return kActionPaths[id];
}

void CNetworkManager::RequestAction(int id, std::string params, int nextId, std::string nextParams, int extra) {
    std::string path = GetRequestUrlByID(id);
    if (path.empty()) return;
    // Also discards lines stored by SetHeaders, so a later call of the other overload sends none
    // unless they are set again.
    headers_.clear();
    CreateHttpRequest(headers_, serverAddress_ + path, STNetAction{id, std::move(params)},
                      STNetAction{nextId, std::move(nextParams)}, extra);
}

void CNetworkManager::RequestAction(STNetAction action, STNetAction nextAction, int extra) {
    std::string path = GetRequestUrlByID(action.id);
    if (path.empty()) return;
    // No separator is inserted, so the server address must end with a slash.
    CreateHttpRequest(headers_, serverAddress_ + path, std::move(action), std::move(nextAction), extra);
}

void CNetworkManager::CreateHttpRequest(const std::vector<std::string>& headers, const std::string& url,
                                        STNetAction action, STNetAction nextAction, int extra) {
    CSNSRequest* request = CSNSRequest::Create();
    request->RequestAction(headers, url, std::move(action), std::move(nextAction), extra);
    // Listing after the start is in time: the answer is delivered later by the frame loop, never
    // from inside the send.
    AddHttpRequest(request);
}

void CNetworkManager::RequestUploadHeadActoin(std::string uid, std::string imagePath, std::string userName, int id) {
    std::string path = GetRequestUrlByID(id);
    if (path.empty() || uid.empty()) return;
    std::vector<CHttpForm> parts;
    parts.push_back({CHttpForm::kFilePart, "img", std::move(imagePath)});
    // Type 4 is simply not kFilePart, so the value travels as text.
    parts.push_back({4, "uuid", std::move(uid)});
    if (!userName.empty()) parts.push_back({4, "username", std::move(userName)});
    CSNSRequest* request = CSNSRequest::Create();
    request->RequestUploadAction(serverAddress_ + path, STNetAction{id, ""}, parts);
    AddHttpRequest(request);
}

void CNetworkManager::AddHttpRequest(CSNSRequest* request) {
    if (!request) return;
    // Create() returns an autoreleased object; this reference keeps it past the frame.
    request->retain();
    requests_.push_back(request);
}

void CNetworkManager::RemoveHttpRequest(CSNSRequest* request) {
    auto it = std::find(requests_.begin(), requests_.end(), request);
    if (it == requests_.end()) return;
    // Erased before the release, which may delete the request. One that is not listed is left
    // alone.
    requests_.erase(it);
    request->release();
}
