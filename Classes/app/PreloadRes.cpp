// Sound preloading, in the order the game has always loaded them.
#include "app/PreloadRes.h"

#include "engine/audio/audio_engine.h"

// Hands twelve effect files to the shared audio engine one at a time, then the background track
// through its separate music call; nothing is returned, so a caller cannot tell whether a load
// failed.
void PreloadRes::loadRes() {
    static const char* const kEffects[] = {"button.mp3",        "fail.mp3", "jump.mp3",         "push.mp3",
                                           "chongci.mp3",       "coin.mp3", "collision.mp3",    "shenchujianci.mp3",
                                           "shouhuijianci.mp3", "wudi.mp3", "wudizhuangbi.mp3", "dynamic.mp3"};
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    for (const char* effect : kEffects) audio->preloadEffect(effect);
    audio->preloadBackgroundMusic("bj.mp3");
}
