// The leaderboard and account client. This build keeps only the player's own record (the cache file,
// the requests and the answers arrive with the leaderboard client itself); it never sends anything.
#pragma once

#include <string>

class CSNSManager {
public:
    static CSNSManager* GetInstance();

    // The player's user name as the own record holds it; empty when there is none.
    const std::string& GetOwnUserName() const { return ownName_; }
    const std::string& GetOwnUid() const { return ownUid_; }

private:
    std::string ownName_;
    std::string ownUid_;
};
