// The mixer backend on SDL's file-writing and null audio drivers: what is heard follows the gain
// and pan given, music pauses and resumes, effects stop one by one, and without a device the game
// stays silent with one log line; the window's mixer, opened on a thread, takes over what the game
// did on the silent engine meanwhile.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "desktop/audio_start.h"
#include "display_support.h"
#include "engine/audio/recording_audio_engine.h"
#include "engine/base/log.h"
#include "engine/platform/desktop/sdl_audio_engine.h"
#include "engine/res/file_utils.h"

namespace display_test {
namespace {

using engine::desktop::SdlAudioEngine;

// Each test picks an SDL driver through the environment, then makes an engine. The fixture
// supplies what surrounds that: file lookup over the game's own sounds, so short names such as
// "coin.mp3" resolve, and a copy of the log lines for tests that count reports.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::reset();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(WALLHOPPERS_RESOURCES_DIR);
        files->addSearchPath("music");
        // The sink holds `this`, so its id is kept and TearDown removes it before the fixture
        // dies; a later log line would otherwise write into a destroyed vector.
        logSink = engine::addLogSink([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override {
        engine::removeLogSink(logSink);
        // The environment belongs to the whole process: a driver left set here would also be
        // picked up by the next test that opens audio.
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        engine::FileUtils::reset();
    }
    // An engine whose output goes nowhere but whose mixer runs.
    std::unique_ptr<SdlAudioEngine> openNull() {
        // Must come before create(): SDL reads this variable when its audio starts, and a later
        // change does not move an open device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return SdlAudioEngine::create();
    }
    int audioLines() const {
        int count = 0;
        // rfind with start 0 matches only at the beginning of the line. Case counts, so the
        // lower-case "audio: 1 effect(s)..." line of the last test is not among these.
        for (const std::string& line : logged) count += line.rfind("AUDIO:", 0) == 0 ? 1 : 0;
        return count;
    }

    std::vector<std::string> logged;
    int logSink = 0;
};

// In 16-bit sample units, 0 to 32768, averaged over the whole file including any silence around
// the sound.
struct Loudness {
    double left = 0, right = 0;  // mean absolute sample
};

// Plays one effect into a raw file through SDL's disk driver and measures each side.
Loudness playIntoFile(const std::string& file, float pan, float gain, std::string* error) {
    // Declared first so that it is destroyed last: the directory must outlive both the engine
    // writing into it and the stream reading from it.
    TempDir dir;
    std::string raw = dir.file("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    Loudness loudness;
    {
        std::unique_ptr<SdlAudioEngine> audio = SdlAudioEngine::create();
        if (!audio) {
            *error = "SDL's disk audio driver did not open";
            return loudness;
        }
        audio->preloadEffect(file);
        audio->playEffect(file, false, 1, pan, gain);
        // The sound is mixed on SDL's audio thread after playEffect returns, so without the wait
        // the engine would close before much of it was written. A sound longer than half a second
        // is cut, which is enough for a loudness.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }  // closing the device flushes the file
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Read as interleaved stereo of signed 16-bit samples, left first: 2 channels of 2 bytes make
    // the 4-byte frame below. An incomplete frame at the end is ignored, so 10 bytes give 2
    // frames.
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
    size_t frames = bytes.size() / 4;
    // Also keeps the averages below from dividing by zero.
    if (frames == 0) {
        *error = "nothing was written";
        return loudness;
    }
    for (size_t i = 0; i < frames; ++i) {
        loudness.left += std::abs(samples[2 * i]);
        loudness.right += std::abs(samples[2 * i + 1]);
    }
    // Sums become means: frames (100, -4) and (-300, 0) give left 400 / 2 = 200 and right 4 / 2 =
    // 2.
    loudness.left /= frames;
    loudness.right /= frames;
    return loudness;
}

struct PanCase {
    const char* label;
    float pan, gain;
    bool leftHeard, rightHeard;
};

class AudioOutput : public AudioTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(AudioOutput, EachSideIsHeardAsGainAndPanSay) {
    const PanCase& c = GetParam();
    std::string error;
    Loudness loudness = playIntoFile("jump.mp3", c.pan, c.gain, &error);
    ASSERT_TRUE(error.empty()) << error;
    // The limit is a mean of 1 rather than 0, so rounding noise on a side meant to be silent does
    // not count as heard.
    EXPECT_EQ(loudness.left > 1, c.leftHeard) << "left " << loudness.left;
    EXPECT_EQ(loudness.right > 1, c.rightHeard) << "right " << loudness.right;
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Effects, AudioOutput,
                         ::testing::Values(PanCase{"centre", 0, 1, true, true}, PanCase{"left", -1, 1, true, false},
                                           PanCase{"right", 1, 1, false, true}, PanCase{"silent", 0, 0, false, false}),
                         [](const ::testing::TestParamInfo<PanCase>& info) { return info.param.label; });

TEST_F(AudioTest, EffectsAreCachedAndStopOneByOne) {
    std::unique_ptr<SdlAudioEngine> audio = openNull();
    ASSERT_NE(audio, nullptr);
    audio->preloadEffect("coin.mp3");
    EXPECT_TRUE(audio->isEffectCached("coin.mp3"));
    EXPECT_FALSE(audio->isEffectCached("jump.mp3"));

    // Both effects loop, so neither can end by itself and free its channel before the checks
    // below.
    unsigned first = audio->playEffect("coin.mp3", true);
    unsigned second = audio->playEffect("jump.mp3", true);
    EXPECT_TRUE(audio->isEffectCached("jump.mp3")) << "played once, kept";
    ASSERT_NE(first, second);
    int firstChannel = audio->channelOf(first), secondChannel = audio->channelOf(second);
    ASSERT_GE(firstChannel, 0);
    ASSERT_GE(secondChannel, 0);
    EXPECT_NE(firstChannel, secondChannel);

    audio->stopEffect(first);
    // -1 means the id holds no channel; the other effect must keep the very channel it had.
    EXPECT_EQ(audio->channelOf(first), -1);
    EXPECT_EQ(audio->channelOf(second), secondChannel);

    audio->pauseAllEffects();
    EXPECT_EQ(Mix_Paused(secondChannel), 1);
    unsigned whilePaused = audio->playEffect("coin.mp3", true);
    EXPECT_EQ(Mix_Paused(audio->channelOf(whilePaused)), 1) << "an effect started while paused waits too";
    audio->resumeAllEffects();
    EXPECT_EQ(Mix_Paused(secondChannel), 0);

    audio->stopAllEffects();
    EXPECT_EQ(audio->channelOf(second), -1);
    EXPECT_EQ(audio->channelOf(whilePaused), -1);
}

TEST_F(AudioTest, ManyOverlappingEffectsAllFindAChannel) {
    std::unique_ptr<SdlAudioEngine> audio = openNull();
    ASSERT_NE(audio, nullptr);
    std::vector<unsigned> ids;
    // SDL_mixer starts with 8 channels, so 40 looping effects fit only if the engine provides
    // more. The ids are checked after all have started, so taking a channel from an earlier effect
    // would fail too.
    for (int i = 0; i < 40; ++i) ids.push_back(audio->playEffect("collision.mp3", true));
    for (unsigned id : ids) EXPECT_GE(audio->channelOf(id), 0) << "effect " << id;
}

TEST_F(AudioTest, MusicLoopsPausesAndResumes) {
    std::unique_ptr<SdlAudioEngine> audio = openNull();
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("bj.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->currentMusic(), "bj.mp3");

    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // isBackgroundMusicPlaying is false for paused and for stopped music alike; asking the mixer
    // itself shows that this is a pause.
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->currentMusic(), "");
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "resuming after a stop starts nothing";
}

TEST_F(AudioTest, AMissingSoundIsReportedOnceAndPlaysNothing) {
    std::unique_ptr<SdlAudioEngine> audio = openNull();
    ASSERT_NE(audio, nullptr);
    unsigned first = audio->playEffect("nothere.mp3");
    unsigned second = audio->playEffect("nothere.mp3");
    audio->playBackgroundMusic("nomusic.mp3", true);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(audio->channelOf(first), -1);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Three failed requests but two names: the second "nothere.mp3" adds no line, though it still
    // gets an id of its own.
    EXPECT_EQ(audioLines(), 2) << "one line per missing file";
}

TEST_F(AudioTest, WithoutADeviceTheGameStaysSilentWithOneLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(SdlAudioEngine::install());
    EXPECT_EQ(audioLines(), 1);
    // The cast shows which engine is in place: after the failed install, getInstance still gives
    // the recording one.
    EXPECT_NE(dynamic_cast<engine::RecordingAudioEngine*>(engine::AudioEngine::getInstance()), nullptr);
}

// Volumes, preloads and the music (paused here) carry over; an effect played while the device was
// opening is dropped, with one line. Without a device the silent engine stays, keeping no calls.
TEST_F(AudioTest, TheMixerOpenedOnAThreadTakesOverFromTheSilentEngine) {
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "dummy driver" : "no driver");
        // Each round counts its own lines, so those of the round before must go.
        logged.clear();
        setenv("SDL_AUDIODRIVER", device ? "dummy" : "no-such-driver", 1);
        // Clears the instance so that getInstance on the next line gives a silent engine for this
        // round instead of one left from earlier.
        engine::AudioEngine::setInstance(nullptr);
        engine::AudioEngine* silent = engine::AudioEngine::getInstance();
        runner::AudioStart start;
        // The driver has to be chosen before this, as the device opens on the thread. The calls
        // below go to the silent engine through its pointer, however quickly the device opens.
        start.begin();
        silent->setEffectsVolume(0.25f);
        silent->setBackgroundMusicVolume(0.5f);
        silent->preloadEffect("button.mp3");
        silent->playEffect("jump.mp3");
        silent->playBackgroundMusic("bj.mp3", true);
        silent->pauseBackgroundMusic();
        start.poll();  // at most hands over early; finish waits
        start.finish();

        auto* mixer = dynamic_cast<SdlAudioEngine*>(engine::AudioEngine::getInstance());
        if (!device) {
            EXPECT_EQ(mixer, nullptr);
            // The same object, not a new silent engine: pointers the game already holds stay good.
            EXPECT_EQ(engine::AudioEngine::getInstance(), silent);
            EXPECT_EQ(audioLines(), 1);
            // It stands in for the whole session: what it is told is not kept.
            auto* recording = dynamic_cast<engine::RecordingAudioEngine*>(silent);
            ASSERT_NE(recording, nullptr);
            for (int i = 0; i < 100; ++i) silent->playEffect("jump.mp3");
            EXPECT_TRUE(recording->calls().empty());
            continue;
        }
        ASSERT_NE(mixer, nullptr);
        EXPECT_FLOAT_EQ(mixer->getEffectsVolume(), 0.25f);
        EXPECT_FLOAT_EQ(mixer->getBackgroundMusicVolume(), 0.5f);
        EXPECT_TRUE(mixer->isEffectCached("button.mp3"));
        EXPECT_EQ(mixer->currentMusic(), "bj.mp3");
        EXPECT_FALSE(mixer->isBackgroundMusicPlaying()) << "still paused";
        mixer->resumeBackgroundMusic();
        EXPECT_TRUE(mixer->isBackgroundMusicPlaying()) << "and looping on when resumed";
        // The whole line is compared, so its number is checked too: only jump.mp3 counts as
        // dropped, not the preload or the music.
        int dropped = 0;
        for (const std::string& line : logged)
            dropped += line == "audio: 1 effect(s) played before the device was open were dropped";
        EXPECT_EQ(dropped, 1);
        engine::AudioEngine::setInstance(nullptr);
    }
}

}  // namespace
}  // namespace display_test
