// Leaderboard client singleton (own record only in this build).
#include "sns/CSNSManager.h"

CSNSManager* CSNSManager::GetInstance() {
    static CSNSManager instance;
    return &instance;
}
