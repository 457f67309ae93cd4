// The launch: splash, loading scene with its dots and sound preload, game scene, and what leaving
// and coming back to the app do.
#include <string>
#include <vector>

#include "app/LaunchHandler.h"
#include "app/LoadLayer.h"
#include "engine/audio/recording_audio_engine.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/scene/transition.h"
#include "game/HelloWorld.h"
#include "platform/Analytics.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

using namespace engine;

namespace {

// Depth-first search that tests a node before its children, so the root itself can be the hit. A
// null root gives null.
template <class T>
T* findOfType(Node* root) {
    if (!root) return nullptr;
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
    // During a fade the running scene is the transition, so its two scenes are asked for
    // explicitly. The incoming one goes first and wins when both hold a T.
    if (auto* transition = dynamic_cast<TransitionScene*>(root)) {
        if (T* hit = findOfType<T>(transition->getInScene())) return hit;
        if (T* hit = findOfType<T>(transition->getOutScene())) return hit;
    }
    for (Node* child : root->getChildren()) {
        if (T* hit = findOfType<T>(child)) return hit;
    }
    return nullptr;
}

// Same walk as findOfType, matching on the picture's name, but it does not ask a transition for
// its two scenes.
Sprite* findPicture(Node* root, const std::string& picture) {
    if (!root) return nullptr;
    if (auto* sprite = dynamic_cast<Sprite*>(root)) {
        if (sprite->getPictureName() == picture) return sprite;
    }
    for (Node* child : root->getChildren()) {
        if (Sprite* hit = findPicture(child, picture)) return hit;
    }
    return nullptr;
}

class LaunchTest : public harness::GameHarness {
protected:
    // A failed ASSERT in a helper returns from the helper only; the test that called launch()
    // carries on.
    void launch() { ASSERT_TRUE(handler.onLaunched()); }
    // With no running scene the cast yields null, so this reads as false.
    bool transitionRunning() const { return dynamic_cast<TransitionScene*>(runningScene()) != nullptr; }

    // Steps until `done` holds, at most `limit` frames; returns the frame it held on, or -1.
    template <class F>
    int stepUntil(F done, int limit = 600) {
        // The step comes before the test, so a condition that already holds still costs one frame.
        // The result is the harness's running frame number, not a count of steps; callers subtract
        // two of them to get a duration.
        for (int i = 0; i < limit; ++i) {
            step();
            if (done()) return frame_;
        }
        return -1;
    }

    // gtest builds a new fixture for each test, so each starts with a handler that has not
    // launched yet.
    LaunchHandler handler;
};

TEST_F(LaunchTest, SplashShowsTheLogoAtTheVisibleCentreOnAnyAspectRatio) {
    for (auto frame : {Size(600, 900), Size(1080, 1920), Size(768, 1024)}) {
        SCOPED_TRACE(frame.width);
        // Each pass needs a new director, frame size and handler, in that order, so that the
        // launch lays itself out for this frame.
        Director::reset();
        useFrame(frame.width, frame.height);
        LaunchHandler fresh;
        fresh.onLaunched();
        step();
        Sprite* logo = findPicture(runningScene(), "zuno.png");
        ASSERT_NE(logo, nullptr);
        // A node's position is in its parent's coordinates, so the parent does the conversion to
        // world space.
        Vec2 world = logo->getParent()->convertToWorldSpace(logo->getPosition());
        EXPECT_NEAR(world.x, visibleCentre().x, 0.01);
        EXPECT_NEAR(world.y, visibleCentre().y, 0.01);
    }
}

TEST_F(LaunchTest, TimelineRunsFromSplashThroughLoadingToTheGameScene) {
    launch();
    EXPECT_EQ(Director::getInstance()->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(Director::getInstance()->getWinSize(), Size(640, 1136));

    // Splash for 2 s, then a 0.3 s fade.
    int fadeStart = stepUntil([&] { return transitionRunning(); });
    // Two seconds at 60 frames a second are 120 steps; the check accepts frames 120 to 122.
    EXPECT_NEAR(fadeStart, 121, 1);

    // Loading: "Loading..." until the first tick, then a dot more every 0.3 s, wrapping after three.
    int loadEntered = stepUntil([&] { return findOfType<LoadLayer>(runningScene()) != nullptr; });
    ASSERT_GT(loadEntered, 0);
    LoadLayer* load = findOfType<LoadLayer>(runningScene());
    auto labelText = [&] { return static_cast<Label*>(load->getChildByTag(1))->getString(); };
    EXPECT_EQ(labelText(), "Loading...");
    EXPECT_EQ(static_cast<Label*>(load->getChildByTag(1))->getColor(), Color3B(72, 38, 26));

    std::vector<std::string> texts;
    int preloadFrame = -1;
    int fadeEndFrame = -1;
    // Ninety steps are 1.5 s, which ends before the loading scene's 2 s are up, so `load` is still
    // there to be read. A tick of 0.3 s is 18 steps, so the text is sampled after steps 18, 36,
    // 54, 72 and 90, five ticks in all.
    for (int i = 0; i < 90; ++i) {
        step();
        if (fadeEndFrame < 0 && !transitionRunning()) fadeEndFrame = frame_;
        if (preloadFrame < 0 && audio()->isEffectCached("button.mp3")) preloadFrame = frame_;
        if (i % 18 == 17) texts.push_back(labelText());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading.", "Loading..", "Loading...", "Loading", "Loading."}));
    // The sounds are preloaded when the entrance fade is over, every effect then the music.
    EXPECT_EQ(preloadFrame, fadeEndFrame);
    EXPECT_EQ(audio()->cachedEffects().size(), 12u);
    EXPECT_EQ(audio()->preloadedMusic(), "bj.mp3");

    // Game scene: created 2 s after the loading scene, the bird hidden for 1.2 s.
    int gameCreated = stepUntil([&] { return findOfType<HelloWorld>(runningScene()) != nullptr; });
    ASSERT_GT(gameCreated, 0);
    HelloWorld* game = findOfType<HelloWorld>(runningScene());
    EXPECT_FALSE(game->bird->isVisible());
    EXPECT_EQ(audio()->currentMusic(), "bj.mp3");
    EXPECT_TRUE(audio()->isMusicLooping());
    int birdShown = stepUntil([&] { return game->bird->isVisible(); });
    // 1.2 s at 60 frames a second is 72 frames.
    EXPECT_NEAR(birdShown - gameCreated, 72, 1);
    EXPECT_TRUE(game->isReady);
}

TEST_F(LaunchTest, BackgroundStopsTheTimersAndSavesTheResults) {
    launch();
    step(60);
    ConfigureReader* config = ConfigureReader::getInstance();
    // The array counts from 0 and the stored keys from 1, so index 1 is saved as "bestCoin2".
    config->bestCoin[1] = 42;
    config->setTotalCoin(17);
    EXPECT_EQ(storedValue("bestCoin2"), "");  // results stay in memory until the app leaves

    handler.onEnterBackground();
    EXPECT_EQ(storedValue("bestCoin1"), "0");
    EXPECT_EQ(storedValue("bestCoin2"), "42");
    EXPECT_EQ(storedValue("totalCoin"), "17");
    // After 60 steps the splash is still up and the game scene has not started its music, so
    // having no music at all also passes.
    EXPECT_TRUE(audio()->isMusicPaused() || audio()->currentMusic().empty());

    // The save cancels the three reminders, then arms a new one.
    std::vector<std::string> calls;
    for (const auto& event : events("bridge")) {
        if (event.has("\"method\":\"delAlarm\"") || event.has("\"method\":\"addAlarm\"")) calls.push_back(event.body);
    }
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_NE(calls[0].find("\"args\":[1]"), std::string::npos);
    EXPECT_NE(calls[1].find("[2]"), std::string::npos);
    EXPECT_NE(calls[2].find("[3]"), std::string::npos);
    EXPECT_NE(calls[3].find("addAlarm"), std::string::npos);

    // While in the background the splash timer does not advance.
    step(200);
    EXPECT_FALSE(transitionRunning());
    EXPECT_EQ(findOfType<LoadLayer>(runningScene()), nullptr);
    handler.onEnterForeground();
    // 60 of the splash's 120 frames ran before the pause, so the fade must come within 100 more; a
    // timer that started over would miss that limit. Each step is checked because the fade itself
    // lasts only about 18 frames.
    EXPECT_GT(
        [&] {
            for (int i = 0; i < 100; ++i) {
                step();
                if (transitionRunning()) return 1;
            }
            return 0;
        }(),
        0);
}

TEST_F(LaunchTest, ForegroundResumesTheMusicOnlyWithSoundOn) {
    launch();
    // Splash and loading take about 240 frames together, so 400 leaves a wide margin.
    step(400);  // the game scene has started its music
    ASSERT_EQ(audio()->currentMusic(), "bj.mp3");
    handler.onEnterBackground();
    ASSERT_TRUE(audio()->isMusicPaused());

    // The setting changes while the app is away, so the return has to read it afresh.
    ConfigureReader::getInstance()->soundOn = false;
    handler.onEnterForeground();
    EXPECT_TRUE(audio()->isMusicPaused());

    // The music is still paused from the first round; only the setting differs this time, so it
    // alone accounts for the resume.
    handler.onEnterBackground();
    ConfigureReader::getInstance()->soundOn = true;
    handler.onEnterForeground();
    EXPECT_FALSE(audio()->isMusicPaused());
}

TEST_F(LaunchTest, AnalyticsStartsOnceWithTheKeyAndTicksEveryFrame) {
    launch();
    auto starts = events("analytics");
    ASSERT_FALSE(starts.empty());
    EXPECT_TRUE(starts[0].has("\"op\":\"start\""));
    EXPECT_TRUE(starts[0].has("\"appKey\":\"c0c100123e88056c6539f00c\""));
    EXPECT_TRUE(starts[0].has("\"channel\":null"));
    // The cast is unchecked and relies on the harness having installed the recording
    // implementation.
    auto* sdk = static_cast<RecordingAnalytics*>(AnalyticsSdk::getInstance());
    long long before = sdk->ticks();
    step(10);
    // Compares a difference, so ticks from before the ten steps do not matter.
    EXPECT_EQ(sdk->ticks() - before, 10);
}

TEST_F(LaunchTest, WithoutAReportServerTheLaunchSendsNothingAndLogsNoError) {
    // The default build deploys no report server (tests/classes/platform sends real reports).
    launch();
    for (int i = 0; i < 30; ++i) step();
    EXPECT_TRUE(logged("ZunoHelper: no report server is configured; the device report is not sent"));
    EXPECT_FALSE(logged("ERROR"));
    EXPECT_FALSE(logged("imei="));
    // The launch goes on without a server: a scene is still running.
    EXPECT_NE(runningScene(), nullptr);
}

}  // namespace
