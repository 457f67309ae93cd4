// Leaderboard start-up: the head pictures, then a guest login only for a returning player.
#include "sns/CSNSConfig.h"

#include "engine/base/log.h"
#include "engine/res/sprite_frame_cache.h"
#include "sns/CSNSManager.h"

CSNSConfig* CSNSConfig::GetInstance() {
    static CSNSConfig instance;
    return &instance;
}

void CSNSConfig::InitConfig() {
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui_facebook/snsHeads.plist");
    CSNSManager* manager = CSNSManager::GetInstance();
    if (manager->GetOwnUserName().empty()) return;  // no returning player: nothing is sent at launch
    engine::log("CSNSConfig: guest login of a returning player is not available in this build");
}
