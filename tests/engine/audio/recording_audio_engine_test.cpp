// The recording audio backend: the state tests read after pause and resume, and one trace event per call.
#include "engine/audio/recording_audio_engine.h"

#include <gtest/gtest.h>

#include "engine/base/trace.h"
#include "engine/res/file_utils.h"
#include "../res/res_test_env.h"

using namespace engine;

namespace {

// Runs each test against a newly installed recording backend and a temporary music directory, then
// compares the backend's own state with the trace events it emitted. SetUp registers the directory
// as a search path, so tests name files without a folder, and the listener turns each event into
// one line of text in events. TearDown undoes the global state that SetUp changed, since the audio
// engine, file utilities and trace listeners are shared by the whole process.
class RecordingAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::reset();
        dir.write("music/bj.mp3", "ID3");
        dir.write("music/jump.mp3", "ID3");
        FileUtils::getInstance()->addSearchPath(dir.path() + "music");
        AudioEngine::setInstance(nullptr);
        audio = RecordingAudioEngine::installed();
        ASSERT_NE(audio, nullptr);
        // The files a call opens are the asset reports' concern (asset_report_test).
        listener = trace::addListener([this](const std::string& kind, const trace::Fields& fields) {
            // The text is the kind, a space and the fields in braces, such as music
            // {"op":"pause","name":"bj.mp3"}.
            if (kind != "asset") events.push_back(kind + " {" + fields.body() + "}");
        });
    }
    void TearDown() override {
        // The listener captures this, so it must be gone before the fixture and its events vector
        // are destroyed.
        trace::removeListener(listener);
        AudioEngine::setInstance(nullptr);
        FileUtils::reset();
    }

    res_test::TempDir dir;
    // Fetched once in SetUp; a test that calls setInstance again must ask installed() for the
    // current backend instead of using this pointer.
    RecordingAudioEngine* audio = nullptr;
    int listener = 0;
    std::vector<std::string> events;
};

TEST_F(RecordingAudioEngineTest, TheDefaultBackendRecords) {
    AudioEngine::setInstance(nullptr);
    EXPECT_NE(dynamic_cast<RecordingAudioEngine*>(AudioEngine::getInstance()), nullptr);
    EXPECT_EQ(RecordingAudioEngine::installed()->calls().size(), 0u) << "a fresh state";
}

TEST_F(RecordingAudioEngineTest, MusicStateFollowsPlayPauseResumeAndStop) {
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();  // nothing playing: nothing to pause
    EXPECT_FALSE(audio->isMusicPaused());

    audio->playBackgroundMusic("bj.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->currentMusic(), "bj.mp3");
    EXPECT_TRUE(audio->isMusicLooping());

    audio->pauseBackgroundMusic();
    EXPECT_TRUE(audio->isMusicPaused());
    // Paused music counts as not playing, so this flag alone cannot tell a pause from a stop;
    // currentMusic can, as it keeps the name here and is empty after a stop.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->currentMusic(), "bj.mp3") << "a pause keeps the track";

    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isMusicPaused());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    audio->pauseBackgroundMusic();
    audio->playBackgroundMusic("bj.mp3", true);  // a new play starts unpaused
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->currentMusic(), "");
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "resume does not restart stopped music";
}

TEST_F(RecordingAudioEngineTest, EffectsAreCachedPlayedPausedAndStopped) {
    audio->preloadEffect("jump.mp3");
    EXPECT_TRUE(audio->isEffectCached("jump.mp3"));
    EXPECT_FALSE(audio->isEffectCached("bj.mp3"));

    unsigned once = audio->playEffect("jump.mp3");
    unsigned looping = audio->playEffect("jump.mp3", true);
    EXPECT_NE(once, 0u);
    // Two plays of one file get different ids, which lets stopEffect below end the looping one by
    // itself.
    EXPECT_NE(once, looping);
    EXPECT_EQ(audio->loopingEffects().size(), 1u);

    audio->pauseAllEffects();
    EXPECT_TRUE(audio->areEffectsPaused());
    EXPECT_FALSE(audio->isMusicPaused()) << "effects and music pause separately";
    audio->resumeAllEffects();
    EXPECT_FALSE(audio->areEffectsPaused());

    audio->stopEffect(looping);
    EXPECT_TRUE(audio->loopingEffects().empty());
    // This list is a history: stopping an effect takes it out of loopingEffects but leaves its
    // entry here.
    EXPECT_EQ(audio->playedEffects(), (std::vector<std::string>{"jump.mp3", "jump.mp3"}));

    audio->unloadEffect("jump.mp3");
    EXPECT_FALSE(audio->isEffectCached("jump.mp3"));
}

TEST_F(RecordingAudioEngineTest, EveryCallIsATraceEvent) {
    audio->preloadEffect("jump.mp3");
    audio->playEffect("jump.mp3", false, 1.0f, 0.0f, 0.5f);
    audio->pauseAllEffects();
    audio->preloadBackgroundMusic("bj.mp3");
    audio->playBackgroundMusic("bj.mp3", true);
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->setBackgroundMusicVolume(0.25f);

    // The comparison is on exact text, so the order of calls, the order of fields and the number
    // format all matter. The id is 1 because this is the first effect played on a new backend, and
    // 0.5 and 0.25 are exact in binary, so they print without rounding digits.
    std::vector<std::string> expected = {
        R"(sound {"op":"preload","name":"jump.mp3"})",
        R"(sound {"op":"play","name":"jump.mp3","loop":false,"pitch":1,"pan":0,"gain":0.5,"id":1})",
        R"(sound {"op":"pause_all","name":""})",
        R"(music {"op":"preload","name":"bj.mp3"})",
        R"(music {"op":"play","name":"bj.mp3","loop":true})",
        R"(music {"op":"pause","name":"bj.mp3"})",
        R"(music {"op":"resume","name":"bj.mp3"})",
        R"(music {"op":"volume","name":"","volume":0.25})",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(audio->calls().size(), expected.size());
}

TEST_F(RecordingAudioEngineTest, AMissingSoundIsStillRecordedAndLoggedOncePerName) {
    res_test::LogCapture log;
    audio->playEffect("typo.mp3");
    audio->playEffect("typo.mp3");
    audio->playEffect("jump.mp3");
    // Two plays of the missing name and one of the existing file make three: a failed lookup does
    // not drop the play.
    EXPECT_EQ(audio->playedEffects().size(), 3u);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_EQ(log.lines()[0], "AUDIO: cannot find typo.mp3");
}

}  // namespace
