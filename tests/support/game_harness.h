// Boots the headless engine for one test: a temporary data directory, the real Resources/, recording
// audio, bridge and analytics backends, and helpers to step frames, tap, find nodes and read what was
// played, logged, called and stored.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "support/misuse_watch.h"

namespace engine {
class Node;
class Scene;
class RecordingAudioEngine;
}  // namespace engine

namespace harness {

struct Event {
    std::string kind;
    std::string body;  // the JSON members without braces
    bool has(const std::string& fragment) const { return body.find(fragment) != std::string::npos; }
};

}  // namespace harness
class HelloWorld;
namespace harness {

class GameHarness : public ::testing::Test {
protected:
    // Makes the test's data directory and points the store at it before a fixture's members can
    // reach the settings (which would otherwise open a store in the current directory).
    GameHarness();
    void SetUp() override;
    void TearDown() override;

    // Frame size in pixels; the design resolution is 640 x 1136, no border (as the launch sets it).
    void useFrame(float width, float height);
    // The asset search paths the launch adds.
    void addSearchPaths();
    // Runs a new game scene directly (no splash) and steps once so it is entered.
    HelloWorld* openGameScene();
    // Opens the game scene and steps through the opening delay.
    HelloWorld* openReadyGameScene();
    void step(int frames = 1);
    // Runs `call` from a timer during the next step, where the game's own logic would run it.
    void duringNextStep(std::function<void()> call);
    void tap(const engine::Vec2& designPoint);
    void tapCentre();

    engine::Scene* runningScene() const;
    static engine::Node* find(engine::Node* root, const std::string& name);
    static engine::Node* findByTag(engine::Node* root, int tag);

    std::vector<Event> events(const std::string& kind) const;
    bool logged(const std::string& fragment) const;
    engine::RecordingAudioEngine* audio() const;
    std::vector<std::string> playedEffects() const;

    const std::string& dataDir() const { return dataDir_; }
    // The Base64-encoded store entry of a key as a decoded value, "" when none.
    static std::string storedValue(const char* key);

    engine::Vec2 visibleCentre() const;

    int frame_ = 0;
    // Engine misuse lines fail the test unless it expects them (misuse.expect("NODE: ...")).
    support::MisuseWatch misuse;

private:
    std::string dataDir_;
    int traceId_ = 0;
    int logId_ = 0;
    int touchId_ = 0;
    mutable std::mutex recordMutex_;  // guards the two below
    std::vector<Event> events_;
    std::vector<std::string> logLines_;
};

}  // namespace harness
