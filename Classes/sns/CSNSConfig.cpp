// Leaderboard start-up: the head pictures, the client, and a guest login only for a returning player.
#include "sns/CSNSConfig.h"

#include "app/Settings.h"
#include "engine/res/sprite_frame_cache.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"

CSNSConfig* CSNSConfig::GetInstance() {
    static CSNSConfig instance;
    return &instance;
}

void CSNSConfig::InitConfig() {
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui_facebook/snsHeads.plist");
    CSNSManager* manager = CSNSManager::GetInstance();
    manager->setIsTest(true);
    manager->InitSNS(settings::leaderboardProductCode(), false);
    manager->setIsClassicDESC(false);
    CUser* my = manager->GetMySelf();
    if (!my->name.empty()) manager->ActionLogin29(my->name, my->uid);
}
