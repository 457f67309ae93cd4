// The shared headless fixture of the game tests.
#include "support/game_harness.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "desktop/app_boot.h"
#include "engine/audio/recording_audio_engine.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/input/event_dispatcher.h"
#include "engine/res/file_utils.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/res/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/glview.h"
#include "engine/scene/scene.h"
#include "engine/sched/scheduler.h"
#include "engine/store/user_default.h"
#include "game/HelloWorld.h"
#include "platform/Analytics.h"
#include "platform/JavaBridge.h"
#include "store/ConfigureReader.h"

namespace harness {

// Gives each test a freshly booted engine with its own store directory, then checks what the
// engine logged. The constructor prepares the directory, and SetUp installs the recording
// backends, boots and attaches the trace and log listeners. Tests drive the game through step(),
// which runs the director's main loop, and read the recorded lists through events() and logged().
// Those lists are shared with transfer threads under one mutex. TearDown scans the log, detaches
// the listeners, resets the engine and deletes the directory.
GameHarness::GameHarness() {
    char pattern[] = "/tmp/wallhoppers-test-XXXXXX";
    // mkdtemp writes the unique name into its argument, so the pattern is a writable array. On
    // failure dataDir_ stays empty, and SetUp reports it because ASSERT macros cannot be used in a
    // constructor.
    if (char* made = mkdtemp(pattern)) dataDir_ = std::string(made) + "/";
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath(dataDir_ + "UserDefault.sqlite");
}

void GameHarness::SetUp() {
    ASSERT_FALSE(dataDir_.empty()) << "cannot make a data directory under /tmp";

    engine::setLogToStderr(false);
    engine::EngineContext::reset();
    engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());
    JavaBridge::setInstance(std::make_unique<RecordingJavaBridge>());
    AnalyticsSdk::setInstance(std::make_unique<RecordingAnalytics>());
    // A failed assertion leaves SetUp here and skips the test body, but gtest still calls
    // TearDown, with both listener ids at 0.
    ASSERT_TRUE(runner::bootEngine(WALLHOPPERS_RESOURCES_DIR, dataDir_, 12345));
    ConfigureReader::getInstance()->reload();

    // Listening starts after the boot, so events() and logged() do not include what the boot
    // itself produced.
    traceId_ = engine::trace::addListener([this](const std::string& kind, const engine::trace::Fields& fields) {
        std::lock_guard<std::mutex> lock(recordMutex_);
        events_.push_back({kind, fields.body()});
    });
    // Transfer threads log too: the lists are guarded.
    logId_ = engine::addLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(recordMutex_);
        logLines_.push_back(line);
    });
    useFrame(600, 900);
    addSearchPaths();
}

void GameHarness::addSearchPaths() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->addSearchPath(files->getWritablePath());
    for (const char* path : {"res", "fonts", "music", "roles"}) files->addSearchPath(path);
}

HelloWorld* GameHarness::openGameScene() {
    engine::Scene* scene = HelloWorld::createScene();
    auto* director = engine::Director::getInstance();
    // The first scene has to be started with runWithScene; replaceScene needs one already running.
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    step();
    // The result is null if the scene has no child named "Hello" or that child is of another type.
    return dynamic_cast<HelloWorld*>(scene->getChildByName("Hello"));
}

HelloWorld* GameHarness::openReadyGameScene() {
    HelloWorld* game = openGameScene();
    // 120 steps of 1/60 s allow two seconds of game time. The game is returned even if it is still
    // not ready, so isReady tells the caller which case it is.
    for (int i = 0; i < 120 && game && !game->isReady; ++i) step();
    return game;
}

void GameHarness::TearDown() {
    // Every picture, font and sound the game asked for during the test must exist.
    std::vector<std::string> lines;
    {
        // Working on a copy lets the scan run without holding the mutex that the log sink needs.
        std::lock_guard<std::mutex> lock(recordMutex_);
        lines = logLines_;
    }
    for (const std::string& line : lines) {
        bool missing = line.find("cannot load") != std::string::npos || line.find("cannot find") != std::string::npos;
        // "cannot load" or "cannot find" anywhere in a line fails the test, except in lines that
        // mention UserDefault.
        if (missing && line.find("UserDefault") == std::string::npos) ADD_FAILURE() << "missing asset: " << line;
    }
    // These listeners go before the reset, so its output stays out of the lists. The misuse watch
    // has its own sink and still hears the scenes exit.
    engine::trace::removeListener(traceId_);
    engine::removeLogSink(logId_);
    // The reset ends the test's scenes, whose exits are part of the test: check after it.
    engine::EngineContext::reset();
    misuse.check();
    engine::setLogToStderr(true);
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::filesystem::remove_all(dataDir_, ignored);
}

void GameHarness::useFrame(float width, float height) {
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    // An existing view is kept and only resized, so a test can call this again to change the frame
    // midway.
    if (!view) {
        view = engine::GLView::createWithRect("My Game", engine::Rect(0, 0, width, height));
        director->setOpenGLView(view);
    }
    view->setFrameSize(width, height);
    // Covering the frame takes the larger scale. For 600 x 900 that is 600/640 = 0.9375 rather
    // than 900/1136, about 0.79, so 640 x 960 design units are visible and the height is cropped.
    view->setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::NO_BORDER);
}

void GameHarness::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        ++frame_;
        // The time step is fixed, not measured, so step(60) is one second of game time however
        // long it takes to run.
        engine::Director::getInstance()->mainLoop(1.0f / 60.0f);
    }
}

void GameHarness::duringNextStep(std::function<void()> call) {
    // Zero interval, repeat and delay make this a single shot. The function is captured by value
    // because it runs after this method has returned.
    engine::Director::getInstance()->getScheduler()->schedule([call](float) { call(); }, this, 0, 0, 0, false,
                                                              "harness.duringNextStep");
}

void GameHarness::tap(const engine::Vec2& point) {
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // Both halves of the tap carry the same id, and the id then moves on, so two taps queued
    // before one step remain separate touches.
    dispatcher->queueTouchBegan(touchId_, point);
    dispatcher->queueTouchEnded(touchId_, point);
    ++touchId_;
}

void GameHarness::tapCentre() { tap(visibleCentre()); }

engine::Vec2 GameHarness::visibleCentre() const {
    engine::Director* director = engine::Director::getInstance();
    engine::Size size = director->getVisibleSize();
    // The origin matters when the frame crops the design area. With 640 x 960 visible and an
    // origin of (0, 88), the centre is (320, 568).
    return director->getVisibleOrigin() + engine::Vec2(size.width / 2, size.height / 2);
}

engine::Scene* GameHarness::runningScene() const { return engine::Director::getInstance()->getRunningScene(); }

// Searches depth first, the root included, and returns the first match, so with duplicate names
// the earlier branch wins. A null root gives null, which lets calls be nested.
engine::Node* GameHarness::find(engine::Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (engine::Node* child : root->getChildren()) {
        if (engine::Node* hit = find(child, name)) return hit;
    }
    return nullptr;
}

// Same walk and same null handling as find(), but matched on the tag.
engine::Node* GameHarness::findByTag(engine::Node* root, int tag) {
    if (!root) return nullptr;
    if (root->getTag() == tag) return root;
    for (engine::Node* child : root->getChildren()) {
        if (engine::Node* hit = findByTag(child, tag)) return hit;
    }
    return nullptr;
}

// Returns copies in the order they were recorded, so the result stays valid while other threads
// add events.
std::vector<Event> GameHarness::events(const std::string& kind) const {
    std::vector<Event> out;
    std::lock_guard<std::mutex> lock(recordMutex_);
    for (const Event& event : events_) {
        if (event.kind == kind) out.push_back(event);
    }
    return out;
}

bool GameHarness::logged(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    for (const std::string& line : logLines_) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

engine::RecordingAudioEngine* GameHarness::audio() const { return engine::RecordingAudioEngine::installed(); }

std::vector<std::string> GameHarness::playedEffects() const { return audio()->playedEffects(); }

std::string GameHarness::storedValue(const char* key) {
    // Entries are stored under encoded keys, so the plain key is encoded the same way before the
    // lookup. The value found is then decoded.
    std::string encodedKey =
        ConfigureReader::peluSaveData(reinterpret_cast<const unsigned char*>(key), std::char_traits<char>::length(key));
    return ConfigureReader::peluParseData(engine::UserDefault::getInstance()->getStringForKey(encodedKey.c_str(), ""));
}

}  // namespace harness
