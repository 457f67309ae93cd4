// The engine's audio through SDL2_mixer: effects decoded once and cached, one-shot effects on free
// channels with the gain, pan and pitch given, looping background music, pause and resume of both.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_engine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {
namespace desktop {

class SdlAudioEngine : public AudioEngine {
public:
    // Null with one "AUDIO: ..." line when there is no audio device or no MP3 decoder.
    static std::unique_ptr<SdlAudioEngine> create();
    // Makes the mixer the engine's audio; without a device the silent recording engine stays (the
    // one line create logged says so). Returns whether sound will be heard.
    static bool install();
    ~SdlAudioEngine() override;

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

    // For tests: what is decoded and where the effects play.
    bool isEffectCached(const std::string& file) const { return chunks_.count(file) != 0; }
    // The mixer channel effect `id` is playing on, or -1 once it has ended or was stopped.
    int channelOf(unsigned id) const;
    bool areEffectsPaused() const { return effectsPaused_; }
    const std::string& currentMusic() const { return musicFile_; }

private:
    SdlAudioEngine() = default;
    bool open();
    Mix_Chunk* chunkFor(const std::string& file);
    Mix_Chunk* pitchedChunk(const std::string& file, Mix_Chunk* source, float pitch);
    Mix_Music* musicFor(const std::string& file);
    int freeChannel();
    void reportMissing(const std::string& file, const char* what);

    struct Pitched {
        std::vector<unsigned char> samples;
        Mix_Chunk* chunk = nullptr;
    };

    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::pair<std::string, int>, Pitched> pitched_;  // key: file, pitch in hundredths
    std::map<std::string, Mix_Music*> music_;
    std::set<std::string> reported_;
    std::vector<unsigned> channelIds_;  // the effect id each channel last started
    unsigned nextId_ = 1;
    std::string musicFile_;
    bool musicPaused_ = false;
    bool effectsPaused_ = false;
    float effectsVolume_ = 1, musicVolume_ = 1;
    int frequency_ = 44100, channels_ = 2;
    unsigned short format_ = 0;
    bool opened_ = false;
};

}  // namespace desktop
}  // namespace engine
