// The default audio backend: plays nothing, keeps the state a test reads and reports every call as a
// trace event ("sound" for effects, "music" for music; fields "op", "name" and the parameters).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"

namespace engine {

class RecordingAudioEngine : public AudioEngine {
public:
    struct Call {
        std::string kind;  // "sound" or "music"
        std::string op;    // "preload", "play", "stop", "unload", "pause_all", "resume_all", "stop_all",
                           // "pause", "resume", "volume"
        std::string name;  // the file concerned ("" when none)
        bool loop = false;
        float pitch = 1, pan = 0, gain = 1;  // play of an effect; gain also carries a volume
        unsigned id = 0;                     // effect id of play and stop
    };

    // The installed backend when it is a RecordingAudioEngine, else null.
    static RecordingAudioEngine* installed();

    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1) override;
    void stopEffect(unsigned id) override;
    void unloadEffect(const std::string& file) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return effectsVolume_; }

    void preloadBackgroundMusic(const std::string& file) override;
    void playBackgroundMusic(const std::string& file, bool loop = false) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() override;
    void setBackgroundMusicVolume(float volume) override;
    float getBackgroundMusicVolume() const override { return musicVolume_; }

    // State for tests.
    bool isEffectCached(const std::string& file) const { return cachedEffects_.count(file) != 0; }
    const std::set<std::string>& cachedEffects() const { return cachedEffects_; }
    // Looping effects still running, id -> file; one-shot effects have no length here and end at once.
    const std::map<unsigned, std::string>& loopingEffects() const { return looping_; }
    bool areEffectsPaused() const { return effectsPaused_; }
    // The music last started ("" after stop or before any play), whether it loops and is paused.
    const std::string& currentMusic() const { return music_; }
    bool isMusicLooping() const { return musicLoop_; }
    bool isMusicPaused() const { return musicPaused_; }
    const std::string& preloadedMusic() const { return preloadedMusic_; }
    const std::vector<Call>& calls() const { return calls_; }
    // Names of the effects played, in order (a common assertion).
    std::vector<std::string> playedEffects() const;
    void clearCalls() { calls_.clear(); }
    // Off for a silent engine that stands in for a missing device for a whole session: the calls are
    // still traced but not kept, so memory stays flat however long it plays.
    void keepCalls(bool keep) { keepCalls_ = keep; }

private:
    void record(Call call);
    void checkFile(const std::string& file);

    std::set<std::string> cachedEffects_;
    std::map<unsigned, std::string> looping_;
    std::set<std::string> checkedFiles_;
    unsigned nextEffectId_ = 1;
    bool effectsPaused_ = false;
    float effectsVolume_ = 1, musicVolume_ = 1;
    std::string music_, preloadedMusic_;
    bool musicLoop_ = false, musicPaused_ = false;
    std::vector<Call> calls_;
    bool keepCalls_ = true;
};

}  // namespace engine
