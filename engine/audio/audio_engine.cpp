// The installed audio backend; a recording one until the platform installs a real mixer.
#include "engine/audio/audio_engine.h"

#include "engine/audio/recording_audio_engine.h"

namespace engine {
namespace {

std::unique_ptr<AudioEngine>& slot() {
    static std::unique_ptr<AudioEngine> engine;
    return engine;
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    auto& engine = slot();
    if (!engine) engine.reset(new RecordingAudioEngine());
    return engine.get();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    slot() = engine ? std::move(engine) : std::unique_ptr<AudioEngine>(new RecordingAudioEngine());
}

}  // namespace engine
