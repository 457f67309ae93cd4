// Shared by the action and scheduling tests: a fresh Director with a running scene, frames of 1/60 s,
// a node that reports its destruction, and an interval action that records the times it is given.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/actions/action.h"
#include "engine/base/ref.h"
#include "engine/scene/director.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "support/misuse_watch.h"

namespace action_test {

constexpr float kStep = 1.0f / 60.0f;

class RunningScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineContext::reset();
        scene_ = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene_);
        frames(1);
        ASSERT_TRUE(scene_->isRunning());
    }
    void TearDown() override {
        // The reset ends the test's scenes, whose exits are part of the test: check after it.
        engine::EngineContext::reset();
        misuse.check();
    }

    // A running node, owned by the scene only.
    engine::Node* addNode() {
        engine::Node* node = engine::Node::create();
        scene_->addChild(node);
        return node;
    }
    // Whole frames, in the Director's order; the autorelease pool drains after each.
    void frames(int count, float dt = kStep) {
        for (int i = 0; i < count; ++i) engine::Director::getInstance()->mainLoop(dt, false);
    }

    engine::Scene* scene_ = nullptr;
    // Engine misuse lines fail the test unless it expects them.
    support::MisuseWatch misuse;
};

// Sets *flag when destroyed; the flag belongs to the test.
class WatchedNode : public engine::Node {
public:
    static WatchedNode* create(bool* destroyed) {
        auto* node = new WatchedNode();
        node->destroyed_ = destroyed;
        node->autorelease();
        return node;
    }
    ~WatchedNode() override {
        if (destroyed_) *destroyed_ = true;
    }

private:
    bool* destroyed_ = nullptr;
};

// A custom timed action, written the way game code writes one: records every normalised time it is
// given and how often it was started and stopped.
class TimeRecorder : public engine::ActionInterval {
public:
    struct Log {
        std::vector<float> times;
        int starts = 0;
        int stops = 0;
    };
    static TimeRecorder* create(float duration, Log* log) {
        auto* action = new TimeRecorder();
        action->initWithDuration(duration);
        action->log_ = log;
        action->autorelease();
        return action;
    }
    TimeRecorder* clone() const override { return create(getDuration(), log_); }
    void startWithTarget(engine::Node* target) override {
        ActionInterval::startWithTarget(target);
        ++log_->starts;
    }
    void stop() override {
        ++log_->stops;
        ActionInterval::stop();
    }
    void update(float t) override { log_->times.push_back(t); }

private:
    Log* log_ = nullptr;
};

}  // namespace action_test
