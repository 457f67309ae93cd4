// The JVM tests' driver for the leaderboard client: start it against a server, log in as a guest, and
// report its state and its network notifications as text for the Java side to check.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "net/CNetworkManager.h"
#include "net/NetworkObservers.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"

namespace {

// Turns one-line text commands into calls on the CSNSManager singleton and turns its state back
// into text. snsDriverOp splits a command at its first space; commands that start work return an
// empty string. Their outcome arrives later through the recorder, which snsStart registers, so the
// Java side reads it with snsNotes or snsState. snsStart has to come first because it sets the
// server address and initialises the manager.
class NoteRecorder : public INetworkObserver {
public:
    void OnNetworkNotify(int actionId, STNotifyState state) override {
        char line[96];
        // Action 29 that succeeds with errcode 0 and event 3 becomes "29:1:0:3;". The closing
        // semicolon keeps appended records apart.
        std::snprintf(line, sizeof line, "%d:%d:%d:%d;", actionId, state.succeed ? 1 : 0, state.errcode,
                      state.snsEvent);
        // Notes add up across commands, so snsNotes returns the whole history, not just what is
        // new since the last read.
        notes += line;
    }
    std::string notes;
};

NoteRecorder gNotes;

std::string argumentOf(const std::string& op) {
    size_t space = op.find(' ');
    return space == std::string::npos ? "" : op.substr(space + 1);
}

}  // namespace

// "snsStart URL", "snsGuest NAME", "snsState", "snsNotes", "snsPending" (requests in flight).
std::string snsDriverOp(const std::string& op) {
    CSNSManager* sns = CSNSManager::GetInstance();
    // Without a space, find gives npos and substr takes the whole command, so "snsState" is its
    // own name.
    std::string name = op.substr(0, op.find(' '));
    if (name == "snsStart") {
        settings::setLeaderboardUrlOverride(argumentOf(op));
        sns->InitSNS(settings::leaderboardProductCode(), false);
        sns->setIsClassicDESC(false);
        sns->AddNetworkObserver(&gNotes);
    } else if (name == "snsGuest") {
        sns->ActionLogin29(argumentOf(op), 0);
    } else if (name == "snsState") {
        CUser* my = sns->GetMySelf();
        std::string state = "uid=" + std::to_string(my->uid) + " utype=" + std::to_string(my->utype) +
                            " fbid=" + std::to_string(my->m_i64Id) + " name=" + my->name +
                            " fblogined=" + std::to_string(sns->getIsFBLogined()) +
                            " logined=" + std::to_string(sns->getIsLogined()) +
                            " friends=" + std::to_string(sns->GetFriendIds().size()) +
                            " plugin=" + std::to_string(sns->GetPluginUsers().size()) +
                            " invitable=" + std::to_string(sns->GetInvitableFriends().size());
        // front() on an empty list is undefined, so "first=" appears only when there is a friend
        // to show.
        if (!sns->GetInvitableFriends().empty()) {
            const CUser* first = sns->GetInvitableFriends().front();
            state += " first=" + first->pluginId + "|" + first->name + "|" + first->photoUrl;
        }
        return state;
    } else if (name == "snsNotes") {
        return gNotes.notes;
    } else if (name == "snsPending") {
        return std::to_string(CNetworkManager::getNewworkManager()->GetHttpRequestCount());
    }
    return "";
}
