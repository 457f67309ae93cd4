// The recording backend: state for tests and one trace event per call.
#include "engine/audio/recording_audio_engine.h"

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/res/file_utils.h"

namespace engine {

RecordingAudioEngine* RecordingAudioEngine::installed() {
    return dynamic_cast<RecordingAudioEngine*>(AudioEngine::getInstance());
}

// Callers update their own state first and call this last, so a trace listener that queries the
// engine already sees the result of the call. The op picks the extra fields: a music play adds
// only loop, while a sound play adds loop, pitch, pan, gain and id.
void RecordingAudioEngine::record(Call call) {
    trace::Fields fields;
    fields.add("op", call.op).add("name", call.name);
    if (call.op == "play") {
        fields.add("loop", call.loop);
        if (call.kind == "sound") {
            fields.add("pitch", double(call.pitch)).add("pan", double(call.pan)).add("gain", double(call.gain));
            fields.add("id", static_cast<long long>(call.id));
        }
    } else if (call.op == "stop" && call.kind == "sound") {
        fields.add("id", static_cast<long long>(call.id));
    } else if (call.op == "volume") {
        // The volume travels in gain: setEffectsVolume(1.5f) is clamped to 1, and the event
        // reports volume 1.
        fields.add("volume", double(call.gain));
    }
    // The trace comes before the move below, which may leave the strings of call empty.
    trace::emit(call.kind, fields);
    if (keepCalls_) calls_.push_back(std::move(call));
}

// A real mixer loads each file once and fails on a missing one: look each name up once, reporting it
// as the mixer's load would, so that typos show up headless too.
void RecordingAudioEngine::checkFile(const std::string& file) {
    // insert().second is false for a name seen before, so a missing file played ten times is
    // looked up and logged once. Nothing removes names from checkedFiles_, so unloading an effect
    // does not bring a second check.
    if (file.empty() || !checkedFiles_.insert(file).second) return;
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    FileUtils::reportAsset(file, full);
    if (full.empty()) log("AUDIO: cannot find %s", file.c_str());
}

void RecordingAudioEngine::preloadEffect(const std::string& file) {
    checkFile(file);
    cachedEffects_.insert(file);
    record({"sound", "preload", file});
}

unsigned RecordingAudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    checkFile(file);
    unsigned id = nextEffectId_++;
    // Unsigned overflow wraps to 0 after the largest id; restarting at 1 keeps 0 from being handed
    // out.
    if (nextEffectId_ == 0) nextEffectId_ = 1;
    // One-shot effects are not remembered, so stopping one later records its id with an empty
    // name.
    if (loop) looping_[id] = file;
    Call call{"sound", "play", file};
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    call.id = id;
    record(std::move(call));
    return id;
}

void RecordingAudioEngine::stopEffect(unsigned id) {
    std::string name;
    auto found = looping_.find(id);
    if (found != looping_.end()) {
        // The name is copied out first because erase destroys the map entry that holds it.
        name = found->second;
        looping_.erase(found);
    }
    Call call{"sound", "stop", name};
    call.id = id;
    record(std::move(call));
}

// Leaves looping_ alone: a loop of this file still counts as running until it is stopped.
void RecordingAudioEngine::unloadEffect(const std::string& file) {
    cachedEffects_.erase(file);
    record({"sound", "unload", file});
}

void RecordingAudioEngine::pauseAllEffects() {
    effectsPaused_ = true;
    record({"sound", "pause_all", ""});
}

void RecordingAudioEngine::resumeAllEffects() {
    effectsPaused_ = false;
    record({"sound", "resume_all", ""});
}

// Also lifts a pause, but nextEffectId_ keeps counting, so ids from before the call are not reused
// straight away.
void RecordingAudioEngine::stopAllEffects() {
    looping_.clear();
    effectsPaused_ = false;
    record({"sound", "stop_all", ""});
}

void RecordingAudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    Call call{"sound", "volume", ""};
    call.gain = effectsVolume_;
    record(std::move(call));
}

void RecordingAudioEngine::preloadBackgroundMusic(const std::string& file) {
    checkFile(file);
    preloadedMusic_ = file;
    record({"music", "preload", file});
}

// Replaces the current track without recording a stop for it, and clears a pause left from it.
void RecordingAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    checkFile(file);
    music_ = file;
    musicLoop_ = loop;
    musicPaused_ = false;
    Call call{"music", "play", file};
    call.loop = loop;
    record(std::move(call));
}

void RecordingAudioEngine::stopBackgroundMusic() {
    // Copied before the clear so that the event can still name the stopped track; with no music
    // the name is empty.
    std::string name = music_;
    music_.clear();
    musicLoop_ = false;
    musicPaused_ = false;
    record({"music", "stop", name});
}

void RecordingAudioEngine::pauseBackgroundMusic() {
    // Pausing silence changes nothing; the call is still recorded.
    if (!music_.empty()) musicPaused_ = true;
    record({"music", "pause", music_});
}

void RecordingAudioEngine::resumeBackgroundMusic() {
    musicPaused_ = false;
    record({"music", "resume", music_});
}

bool RecordingAudioEngine::isBackgroundMusicPlaying() { return !music_.empty() && !musicPaused_; }

void RecordingAudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    Call call{"music", "volume", ""};
    call.gain = musicVolume_;
    record(std::move(call));
}

// Built from calls_, so it covers only plays since the last clearCalls() and those made while
// keepCalls_ was on. Repeats stay: playing a, b, a gives three names.
std::vector<std::string> RecordingAudioEngine::playedEffects() const {
    std::vector<std::string> names;
    for (const auto& call : calls_) {
        if (call.kind == "sound" && call.op == "play") names.push_back(call.name);
    }
    return names;
}

}  // namespace engine
