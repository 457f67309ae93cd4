// The Director: the fixed frame order, stopping the loop, scene replacement and its clean-up, the
// scene stack, the fade transition's timing, and reset().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_touch.h"
#include "engine/render/null_renderer.h"
#include "engine/sched/main_thread_queue.h"
#include "engine/sched/scheduler.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/transition.h"
#include "scene_test_env.h"

namespace {

using engine::Director;
using engine::Scene;
using scene_test::ProbeNode;

// Records the frame of each lifecycle call.
class ProbeScene : public Scene {
public:
    static ProbeScene* create(bool* destroyed = nullptr) {
        auto* scene = new ProbeScene();
        scene->destroyed_ = destroyed;
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~ProbeScene() override {
        if (destroyed_) *destroyed_ = true;
    }
    void onEnter() override {
        Scene::onEnter();
        enteredAt = frame();
        if (onEnterHook) onEnterHook();
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        finishedAt = frame();
    }
    void onExit() override {
        Scene::onExit();
        exitedAt = frame();
    }
    void cleanup() override {
        Scene::cleanup();
        cleanedAt = frame();
    }
    static long frame() { return long(Director::getInstance()->getTotalFrames()); }

    long enteredAt = -1, finishedAt = -1, exitedAt = -1, cleanedAt = -1;
    std::function<void()> onEnterHook;

private:
    bool* destroyed_ = nullptr;
};

class RecordingRenderer : public engine::render::Renderer {
public:
    explicit RecordingRenderer(std::vector<std::string>& log) : log_(log) {}
    void render(const engine::render::CommandList&, const engine::Vec2&, const engine::Size&,
                const engine::Color4B&) override {
        log_.push_back("draw");
    }

private:
    std::vector<std::string>& log_;
};

class DeathNote : public engine::Ref {
public:
    explicit DeathNote(std::vector<std::string>& log) : log_(log) {}
    ~DeathNote() override { log_.push_back("drain"); }

private:
    std::vector<std::string>& log_;
};

class DirectorTest : public scene_test::EngineTest {};

TEST_F(DirectorTest, OneFrameRunsItsStepsInTheFixedOrder) {
    std::vector<std::string> log;
    Scene* scene = runScene();
    ProbeNode* node = ProbeNode::create();
    scene->addChild(node);
    node->scheduleUpdate();
    node->onUpdate = [&](ProbeNode*) { log.push_back("update"); };
    node->schedule([&](float) { log.push_back("timer"); }, 0, "timer");
    node->runAction(engine::CallFunc::create([&] { log.push_back("action"); }));
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        log.push_back("touch");
        return false;
    };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
    RecordingRenderer renderer(log);
    director()->setRenderer(&renderer);

    // Everything below is set up between frames.
    director()->getEventDispatcher()->queueTouchBegan(0, engine::Vec2(1, 1));
    engine::Director::getMainThreadQueue().post([&] { log.push_back("queue"); });
    ProbeScene* next = ProbeScene::create();
    next->onEnterHook = [&] { log.push_back("enter"); };
    director()->replaceScene(next);
    (new DeathNote(log))->autorelease();
    EXPECT_TRUE(log.empty());

    step();
    EXPECT_EQ(log, (std::vector<std::string>{"queue", "touch", "update", "timer", "action", "enter", "drain", "draw"}));
}

TEST_F(DirectorTest, AStoppedLoopOnlyRunsTheMainThreadQueue) {
    Scene* scene = runScene();
    ProbeNode* node = ProbeNode::create();
    scene->addChild(node);
    node->scheduleUpdate();
    int queued = 0;
    director()->stopAnimation();
    engine::Director::getMainThreadQueue().post([&] { ++queued; });
    uint64_t frames = director()->getTotalFrames();
    step(3);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(node->updates, 0);
    EXPECT_EQ(director()->getTotalFrames(), frames);

    director()->startAnimation();
    step(2);
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(director()->getTotalFrames(), frames + 2);
    EXPECT_NEAR(director()->getTotalTime(), double(frames + 2) / 60.0, 1e-6);
}

TEST_F(DirectorTest, ReplacingASceneExitsCleansAndReleasesTheOldOne) {
    bool oldDestroyed = false;
    ProbeScene* old = ProbeScene::create(&oldDestroyed);
    director()->runWithScene(old);
    EXPECT_EQ(director()->getRunningScene(), nullptr);  // entered at the next frame's switch
    step();
    EXPECT_EQ(director()->getRunningScene(), old);
    EXPECT_EQ(old->enteredAt, 1);
    EXPECT_EQ(old->finishedAt, 1);

    ProbeNode* node = ProbeNode::create();
    old->addChild(node);
    node->scheduleUpdate();
    node->retain();

    ProbeScene* next = ProbeScene::create();
    director()->replaceScene(next);
    step();
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_TRUE(oldDestroyed);
    EXPECT_EQ(node->updates, 1);  // updated in the switching frame, before the switch
    step(2);
    EXPECT_EQ(node->updates, 1);
    node->release();
}

TEST_F(DirectorTest, PushKeepsTheCoveredSceneAndPopReturnsToIt) {
    bool bottomDestroyed = false, topDestroyed = false;
    ProbeScene* bottom = ProbeScene::create(&bottomDestroyed);
    director()->runWithScene(bottom);
    step();
    ProbeScene* top = ProbeScene::create(&topDestroyed);
    director()->pushScene(top);
    step();
    EXPECT_EQ(director()->getRunningScene(), top);
    EXPECT_EQ(bottom->exitedAt, 2);
    EXPECT_EQ(bottom->cleanedAt, -1);
    EXPECT_FALSE(bottomDestroyed);

    director()->popScene();
    step();
    EXPECT_EQ(director()->getRunningScene(), bottom);
    EXPECT_EQ(bottom->enteredAt, 3);
    EXPECT_TRUE(topDestroyed);
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
    // The bottom scene still runs: end it while the flag it reports to is alive.
    Director::reset();
    EXPECT_TRUE(bottomDestroyed);
}

TEST_F(DirectorTest, FadeRunsTheNewSceneAtOnceShowsItAtTheMidpointAndFinishesAtTheEnd) {
    engine::render::NullRenderer renderer;
    director()->setRenderer(&renderer);
    bool oldDestroyed = false;
    ProbeScene* old = ProbeScene::create(&oldDestroyed);
    old->retain();  // kept to read its record; the transition must drop its own reference
    director()->runWithScene(old);
    step();
    old->addChild(engine::LayerColor::create(engine::Color4B(1, 0, 0, 255), 10, 10));
    ProbeScene* next = ProbeScene::create();
    next->addChild(engine::LayerColor::create(engine::Color4B(2, 0, 0, 255), 10, 10));
    ProbeNode* newcomer = ProbeNode::create();
    next->addChild(newcomer);
    newcomer->scheduleUpdate();

    auto* fade = engine::TransitionFade::create(0.3f, next, engine::Color3B(255, 255, 255));
    director()->replaceScene(fade);
    step();
    long start = ProbeScene::frame();  // the transition became the running scene here
    EXPECT_EQ(director()->getRunningScene(), fade);
    EXPECT_EQ(next->enteredAt, start);  // its timers count from the start, like a direct run
    EXPECT_EQ(old->exitedAt, -1);
    EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());

    // Drawn: the shown scene's quad (red 1 or 2), then the veil.
    auto frameDrawn = [] {
        const auto& commands = director()->lastCommandList().commands;
        EXPECT_EQ(commands.size(), 2u);
        return commands.size() == 2 ? std::make_pair(int(commands[0].quad.v[0].r), int(commands[1].quad.v[0].a))
                                    : std::make_pair(-1, -1);
    };
    step();
    EXPECT_EQ(frameDrawn().first, 1);
    EXPECT_NEAR(frameDrawn().second, 28, 1);  // 1/60 s of the 0.15 s fade to white
    step(7);
    EXPECT_EQ(frameDrawn().first, 1);
    step();  // 9 x 1/60 s = 0.15 s: the midpoint
    EXPECT_EQ(frameDrawn(), std::make_pair(2, 255));
    EXPECT_EQ(next->finishedAt, -1);
    EXPECT_EQ(old->exitedAt, -1);

    while (next->finishedAt < 0 && ProbeScene::frame() < start + 40) step();
    EXPECT_EQ(next->finishedAt - start, 18);
    EXPECT_EQ(old->exitedAt, next->finishedAt);
    EXPECT_EQ(old->cleanedAt, next->finishedAt);
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    EXPECT_EQ(next->enteredAt, start);  // not entered a second time
    EXPECT_EQ(newcomer->updates, 18);
    step();
    // Only the new scene is drawn now, without the veil.
    EXPECT_EQ(director()->lastCommandList().size(), 1u);
    EXPECT_EQ(old->getReferenceCount(), 1u);
    old->release();
    EXPECT_TRUE(oldDestroyed);
}

// A second fade asked for while the first still runs (a timer or an answer that replaces the scene
// during the launch fade) wins, midway or on the first one's last step: the first one, now on its way
// out, must not hand its own scene to the Director when its time is up.
TEST_F(DirectorTest, AFadeAskedForDuringAnotherEndsOnItsOwnScene) {
    for (int stepsIntoTheFirst : {6, 17}) {
        SCOPED_TRACE(stepsIntoTheFirst);
        director()->runWithScene(ProbeScene::create());
        step();
        director()->replaceScene(engine::TransitionFade::create(0.3f, ProbeScene::create()));
        step();  // the first fade starts: it ends 18 steps on
        step(stepsIntoTheFirst - 1);
        ProbeScene* last = ProbeScene::create();
        last->retain();
        director()->replaceScene(engine::TransitionFade::create(0.3f, last));
        step(60);
        EXPECT_EQ(director()->getRunningScene(), last);
        EXPECT_TRUE(last->isRunning());
        EXPECT_NE(last->finishedAt, -1);
        EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
        last->release();
        engine::EngineContext::reset();
    }
}

TEST_F(DirectorTest, ResetLeavesAFreshState) {
    bool sceneDestroyed = false;
    ProbeScene* scene = ProbeScene::create(&sceneDestroyed);
    scene->retain();
    director()->runWithScene(scene);
    step();
    int timerCalls = 0;
    int stray = 0;
    ProbeNode* loose = ProbeNode::create();  // never added: its timer must not outlive the reset
    loose->retain();
    loose->schedule([&](float) { ++timerCalls; }, 0, "t");
    engine::Director::getMainThreadQueue().post([&] { ++stray; });
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    director()->stopAnimation();

    Director::reset();
    EXPECT_GE(scene->exitedAt, 0);
    EXPECT_GE(scene->cleanedAt, 0);
    EXPECT_EQ(scene->getReferenceCount(), 1u);
    scene->release();
    EXPECT_TRUE(sceneDestroyed);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(director()->getOpenGLView(), nullptr);
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_EQ(director()->getEventDispatcher()->getListenerCount(), 0u);
    EXPECT_EQ(engine::AutoreleasePool::getInstance().size(), 0u);
    step(2);
    EXPECT_EQ(timerCalls, 0);
    EXPECT_EQ(stray, 0);
    loose->release();
}

}  // namespace
