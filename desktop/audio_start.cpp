// Opening the mixer on a thread of its own, and the hand-over from the silent engine.
#include "desktop/audio_start.h"

#ifdef WALLHOPPERS_HAS_DESKTOP
#include "engine/audio/recording_audio_engine.h"
#include "engine/base/log.h"
#include "engine/platform/desktop/sdl_audio_engine.h"

#include <SDL.h>

namespace runner {

AudioStart::AudioStart() = default;
// Joins a thread that may still be running, since the opener writes to this object through a raw
// pointer.
AudioStart::~AudioStart() { finish(); }

void AudioStart::begin() {
    // opener_ is set while the thread is pending and opened_ stays true after the hand-over, so a
    // repeated call does nothing in either state.
    if (opener_ || opened_) return;
    opener_ = SDL_CreateThread(
        [](void* self) {
            auto* start = static_cast<AudioStart*>(self);
            start->mixer_ = engine::desktop::SdlAudioEngine::create();
            // The release store comes after mixer_ is written and pairs with the acquire load in
            // poll(), so a true flag means mixer_ can be read.
            start->opened_.store(true, std::memory_order_release);
            return 0;
        },
        "audio-open", this);
    if (!opener_) {
        // No thread to be had: open it here, as before the first frame.
        mixer_ = engine::desktop::SdlAudioEngine::create();
        opened_ = true;
        handOver();
    }
}

void AudioStart::poll() {
    // Checking the flag first keeps the frame from blocking in SDL_WaitThread; handOver() clears
    // opener_, so later frames skip this.
    if (opener_ && opened_.load(std::memory_order_acquire)) handOver();
}

void AudioStart::finish() {
    if (opener_) handOver();
}

void AudioStart::handOver() {
    // finish() comes here without looking at opened_, so this join is what makes mixer_ complete
    // before it is read below.
    if (opener_) SDL_WaitThread(opener_, nullptr);
    opener_ = nullptr;
    auto* silent = dynamic_cast<engine::RecordingAudioEngine*>(engine::AudioEngine::getInstance());
    if (!mixer_) {
        // No device: the silent engine stays for the session (create said why) and keeps nothing.
        if (silent) {
            silent->keepCalls(false);
            silent->clearCalls();
        }
        return;
    }
    // Null when another kind of engine is installed; the mixer then takes over with nothing
    // copied.
    if (silent) {
        mixer_->setEffectsVolume(silent->getEffectsVolume());
        mixer_->setBackgroundMusicVolume(silent->getBackgroundMusicVolume());
        for (const std::string& effect : silent->cachedEffects()) mixer_->preloadEffect(effect);
        if (!silent->preloadedMusic().empty()) mixer_->preloadBackgroundMusic(silent->preloadedMusic());
        if (!silent->currentMusic().empty()) {
            mixer_->playBackgroundMusic(silent->currentMusic(), silent->isMusicLooping());
            // Paused music is started first and then paused, so the mixer holds a track to resume.
            if (silent->isMusicPaused()) mixer_->pauseBackgroundMusic();
        }
        if (silent->areEffectsPaused()) mixer_->pauseAllEffects();
        size_t dropped = silent->playedEffects().size();
        if (dropped > 0) engine::log("audio: %zu effect(s) played before the device was open were dropped", dropped);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    engine::log("audio: SDL_mixer on %s", driver ? driver : "an unknown driver");
    engine::AudioEngine::setInstance(std::move(mixer_));
}

}  // namespace runner
#endif
