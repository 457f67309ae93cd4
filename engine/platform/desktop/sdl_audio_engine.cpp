// SDL2_mixer backend of the engine's audio.
#include "engine/platform/desktop/sdl_audio_engine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"

namespace engine {
namespace desktop {
namespace {

// Plays sound effects and one background music track through SDL2_mixer. Files are looked up
// through FileUtils, loaded on first use and kept in maps by name, with extra resampled copies of
// effects played at another pitch. Playing an effect takes a mixer channel and notes the returned
// id in channelIds_ at that channel's index, which is how a later stop finds it. open() has to
// succeed first, since it sets up the mixer and the sample format the resampling depends on.
// Volumes and pause flags are kept here so that sounds started later follow them.
constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 64;

// libasound prints its own lines to stderr when it finds no card; the one line of ours is enough.
// SDL opens the same library later, so the silenced handler stays in force.
#ifndef __EMSCRIPTEN__
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// Does nothing when the library or the symbol is absent. The handle is not closed, so the library
// stays loaded with the handler in it.
void quietAlsa() {
#ifdef __EMSCRIPTEN__
    // The browser's audio has no ALSA to quieten (and a page loads no shared libraries).
    return;
#else
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&ignoreAlsaError);
#endif
}

// Clamps to 0..1 before scaling to the mixer's 0..128: 0.5 gives 64, and 1.7 gives 128.
int toMixVolume(float volume) {
    return static_cast<int>(std::lround(std::min(std::max(volume, 0.0f), 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlAudioEngine> SdlAudioEngine::create() {
    std::unique_ptr<SdlAudioEngine> engine(new SdlAudioEngine());
    // A failed open() has already undone its own steps and left opened_ false, so the destructor
    // run here returns at once.
    if (!engine->open()) return nullptr;
    return engine;
}

bool SdlAudioEngine::install() {
    std::unique_ptr<SdlAudioEngine> engine = create();
    // On failure the instance set before, if there is one, stays in place.
    if (!engine) return false;
    AudioEngine::setInstance(std::move(engine));
    return true;
}

bool SdlAudioEngine::open() {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::log("AUDIO: no audio device (%s); running silent", SDL_GetError());
        return false;
    }
    // The decoders must be registered before the device opens, or MP3 loads fail later.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        engine::log("AUDIO: no MP3 decoder (%s); running silent", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        engine::log("AUDIO: cannot open the audio device (%s); running silent", Mix_GetError());
        // Each failure path undoes what succeeded before it, in reverse order, because the
        // destructor skips engines that never opened.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    opened_ = true;
    // The mixer converts loaded effects to the device's format, so these values describe the
    // sample layout pitchedChunk() reads.
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    Mix_AllocateChannels(kInitialChannels);
    // One entry per mixer channel; 0 means no effect has used the channel yet. The size must
    // follow Mix_AllocateChannels, as freeChannel() takes it for the channel count.
    channelIds_.assign(kInitialChannels, 0);
    return true;
}

SdlAudioEngine::~SdlAudioEngine() {
    if (!opened_) return;
    // Playback stops before the chunks and music are freed, and both are freed while the mixer is
    // still open.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& entry : chunks_) Mix_FreeChunk(entry.second);
    for (auto& entry : pitched_) Mix_FreeChunk(entry.second.chunk);
    for (auto& entry : music_) Mix_FreeMusic(entry.second);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioEngine::reportMissing(const std::string& file, const char* what) {
    // insert() reports whether the name is new, so a file that keeps failing is logged once.
    if (reported_.insert(file).second) engine::log("AUDIO: cannot load %s %s: %s", what, file.c_str(), Mix_GetError());
}

Mix_Chunk* SdlAudioEngine::chunkFor(const std::string& file) {
    auto found = chunks_.find(file);
    if (found != chunks_.end()) return found->second;
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    FileUtils::reportAsset(file, path);
    Mix_Chunk* chunk = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
    if (!chunk) {
        // Gives the log line a reason of its own; otherwise it would show whatever error the mixer
        // set last.
        if (path.empty()) Mix_SetError("not found in the search paths");
        reportMissing(file, "effect");
        return nullptr;
    }
    chunks_[file] = chunk;
    return chunk;
}

Mix_Chunk* SdlAudioEngine::pitchedChunk(const std::string& file, Mix_Chunk* source, float pitch) {
    // The mixer has no pitch control: a resampled copy per (effect, pitch) is made once and kept.
    if (format_ != AUDIO_S16SYS || channels_ < 1) return source;
    // Pitch is rounded to hundredths to keep the number of copies down: 1.254 shares the copy for
    // 125, and 1.004 becomes 100 and plays the original.
    int hundredths = static_cast<int>(std::lround(pitch * 100));
    if (hundredths == 100 || hundredths <= 0) return source;
    auto key = std::make_pair(file, hundredths);
    auto found = pitched_.find(key);
    if (found != pitched_.end()) return found->second.chunk;

    const auto* in = reinterpret_cast<const int16_t*>(source->abuf);
    size_t inFrames = source->alen / (sizeof(int16_t) * channels_);
    double step = hundredths / 100.0;
    // A step of 2 turns 1000 frames into 500, output frame 3 reading input frame 6. A step of 0.5
    // makes 2000, and frame 3 reads at 1.5, halfway between frames 1 and 2.
    size_t outFrames = static_cast<size_t>(inFrames / step);
    if (inFrames < 2 || outFrames < 1) return source;
    Pitched& pitched = pitched_[key];
    pitched.samples.resize(outFrames * channels_ * sizeof(int16_t));
    auto* out = reinterpret_cast<int16_t*>(pitched.samples.data());
    for (size_t f = 0; f < outFrames; ++f) {
        double at = f * step;
        // Stops at the last frame but one, so that reading frame i + 1 stays inside the source.
        size_t i = std::min(static_cast<size_t>(at), inFrames - 2);
        double frac = at - i;
        for (int c = 0; c < channels_; ++c) {
            double a = in[i * channels_ + c], b = in[(i + 1) * channels_ + c];
            out[f * channels_ + c] = static_cast<int16_t>(a + (b - a) * frac);
        }
    }
    // The mixer plays straight from this memory without copying it, so the samples live in the
    // same map entry as the chunk and must not be resized or dropped while it exists.
    pitched.chunk = Mix_QuickLoad_RAW(pitched.samples.data(), static_cast<Uint32>(pitched.samples.size()));
    if (!pitched.chunk) {
        pitched_.erase(key);
        return source;
    }
    return pitched.chunk;
}

Mix_Music* SdlAudioEngine::musicFor(const std::string& file) {
    auto found = music_.find(file);
    if (found != music_.end()) return found->second;
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    FileUtils::reportAsset(file, path);
    Mix_Music* music = path.empty() ? nullptr : Mix_LoadMUS(path.c_str());
    if (!music) {
        if (path.empty()) Mix_SetError("not found in the search paths");
        reportMissing(file, "music");
        return nullptr;
    }
    music_[file] = music;
    return music;
}

int SdlAudioEngine::freeChannel() {
    int channel = Mix_GroupAvailable(-1);
    if (channel >= 0) return channel;
    // All channels are busy: the count doubles from 16 to 32 to 64, and the old count is the index
    // of the first new channel.
    int count = static_cast<int>(channelIds_.size());
    if (count >= kMaxChannels) return -1;
    int grown = std::min(count * 2, kMaxChannels);
    Mix_AllocateChannels(grown);
    channelIds_.resize(grown, 0);
    return count;
}

void SdlAudioEngine::preloadEffect(const std::string& file) { chunkFor(file); }

unsigned SdlAudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    unsigned id = nextId_++;
    // On wrap-around the counter skips 0, the mark of an unused channel.
    if (nextId_ == 0) nextId_ = 1;
    Mix_Chunk* chunk = chunkFor(file);
    // The caller gets an id even when nothing plays; it matches no channel, so stopping it does
    // nothing.
    if (!chunk) return id;
    chunk = pitchedChunk(file, chunk, pitch);
    int channel = freeChannel();
    if (channel < 0) return id;  // every channel busy: this one is dropped, as on a phone
    Mix_Volume(channel, toMixVolume(gain * effectsVolume_));
    float p = std::min(std::max(pan, -1.0f), 1.0f);
    // Panning only turns down the far side: 0 gives 255 and 255, 0.5 gives 128 and 255, and -1
    // gives 255 and 0.
    Uint8 left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p)));
    Uint8 right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return id;
    // An effect started during a pause is held at its start, and resumeAllEffects() lets it go.
    if (effectsPaused_) {
        if (SDL_GetTicks() == 0) SDL_Delay(1);
        Mix_Pause(channel);
    }
    channelIds_[channel] = id;
    return id;
}

int SdlAudioEngine::channelOf(unsigned id) const {
    for (size_t channel = 0; channel < channelIds_.size(); ++channel) {
        // An id stays in its slot after the effect ends, so the channel must also be active.
        // Paused channels count as playing and can be stopped.
        if (channelIds_[channel] == id && Mix_Playing(static_cast<int>(channel))) return static_cast<int>(channel);
    }
    return -1;
}

void SdlAudioEngine::stopEffect(unsigned id) {
    int channel = channelOf(id);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void SdlAudioEngine::unloadEffect(const std::string& file) {
    auto found = chunks_.find(file);
    if (found == chunks_.end()) return;
    // A channel still playing the chunk would read freed memory.
    for (size_t channel = 0; channel < channelIds_.size(); ++channel) {
        // The mixer remembers a channel's last chunk after it finishes, so the pointer is only
        // asked for while the channel is playing.
        Mix_Chunk* playing = Mix_Playing(static_cast<int>(channel)) ? Mix_GetChunk(static_cast<int>(channel)) : nullptr;
        if (!playing) continue;
        bool ours = playing == found->second;
        // Resampled copies are chunks of their own, so they are compared too.
        for (auto& entry : pitched_) ours = ours || (entry.first.first == file && entry.second.chunk == playing);
        if (ours) Mix_HaltChannel(static_cast<int>(channel));
    }
    for (auto it = pitched_.begin(); it != pitched_.end();) {
        if (it->first.first == file) {
            // Frees the chunk before erasing the entry that owns its samples.
            Mix_FreeChunk(it->second.chunk);
            it = pitched_.erase(it);
        } else {
            ++it;
        }
    }
    Mix_FreeChunk(found->second);
    chunks_.erase(found);
}

void SdlAudioEngine::pauseAllEffects() {
    effectsPaused_ = true;
    // The mixer records a pause as its tick count, so a pause in SDL's first millisecond is lost.
    if (SDL_GetTicks() == 0) SDL_Delay(1);
    Mix_Pause(-1);
}

void SdlAudioEngine::resumeAllEffects() {
    effectsPaused_ = false;
    Mix_Resume(-1);
}

void SdlAudioEngine::stopAllEffects() { Mix_HaltChannel(-1); }

void SdlAudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = std::min(std::max(volume, 0.0f), 1.0f);
    Mix_Volume(-1, toMixVolume(effectsVolume_));
}

void SdlAudioEngine::preloadBackgroundMusic(const std::string& file) { musicFor(file); }

void SdlAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    Mix_Music* music = musicFor(file);
    if (!music) return;
    // Set before the start so the track does not begin at an older volume.
    Mix_VolumeMusic(toMixVolume(musicVolume_));
    // For music 1 means play once, where Mix_PlayChannel takes 0 for that; -1 loops in both.
    if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) {
        engine::log("AUDIO: cannot play %s: %s", file.c_str(), Mix_GetError());
        return;
    }
    musicFile_ = file;
    musicPaused_ = false;
}

void SdlAudioEngine::stopBackgroundMusic() {
    Mix_HaltMusic();
    musicFile_.clear();
    musicPaused_ = false;
}

void SdlAudioEngine::pauseBackgroundMusic() {
    if (musicFile_.empty()) return;
    Mix_PauseMusic();
    musicPaused_ = true;
}

void SdlAudioEngine::resumeBackgroundMusic() {
    if (musicFile_.empty()) return;
    Mix_ResumeMusic();
    musicPaused_ = false;
}

// The mixer reports paused music as playing, hence the flag; a track that ended by itself leaves
// its name behind, hence the question to the mixer.
bool SdlAudioEngine::isBackgroundMusicPlaying() { return !musicFile_.empty() && !musicPaused_ && Mix_PlayingMusic(); }

void SdlAudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = std::min(std::max(volume, 0.0f), 1.0f);
    Mix_VolumeMusic(toMixVolume(musicVolume_));
}

}  // namespace desktop
}  // namespace engine
