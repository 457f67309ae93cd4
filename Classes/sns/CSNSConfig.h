// Start-up of the leaderboard client at launch.
#pragma once

class CSNSConfig {
public:
    static CSNSConfig* GetInstance();
    // Loads the built-in head pictures and, when an earlier session left a player in the cache, logs
    // that player in as a guest. Never waits on the network.
    void InitConfig();
};
