// One reset for every engine singleton.
#include "engine/scene/engine_context.h"

#include "engine/base/ref.h"
#include "engine/notify/notification_center.h"
#include "engine/res/bmfont.h"
#include "engine/res/file_utils.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/res/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/store/user_default.h"

namespace engine {

void EngineContext::reset() {
    // Scenes first: their nodes hold frames and textures, and observers may point into them.
    Director::reset();
    NotificationCenter::reset();
    // Frames hold textures: drop them before the textures, then what only the pool still keeps.
    SpriteFrameCache::getInstance()->removeAll();
    TextureCache::getInstance()->removeAllTextures();
    BMFontConfiguration::purgeCachedData();
    AutoreleasePool::getInstance().clear();
    FileUtils::reset();
    UserDefault::reset();
}

}  // namespace engine
