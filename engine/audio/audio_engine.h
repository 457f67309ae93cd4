// The sound interface the game talks to: one installed backend, a recording one by default (tests,
// headless runs); the desktop installs a real mixer.
#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // The installed backend; a RecordingAudioEngine until another is installed.
    static AudioEngine* getInstance();
    // Null installs a fresh RecordingAudioEngine (tests: a clean state).
    static void setInstance(std::unique_ptr<AudioEngine> engine);

    virtual void preloadEffect(const std::string& file) = 0;
    // Returns an id for stopEffect (never 0).
    virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                                float gain = 1) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float getEffectsVolume() const = 0;

    virtual void preloadBackgroundMusic(const std::string& file) = 0;
    virtual void playBackgroundMusic(const std::string& file, bool loop = false) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    // Playing means started, not stopped and not paused.
    virtual bool isBackgroundMusicPlaying() = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float getBackgroundMusicVolume() const = 0;
};

}  // namespace engine
