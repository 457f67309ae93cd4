// The frame loop and the scene stack. One mainLoop(dt) is one frame, in a fixed order:
//   1. functions queued for the main thread,
//   2. touches queued since the last frame,
//   3. the scheduler: per-node updates, timed callbacks, then the actions,
//   4. a pending scene switch,
//   5. the autorelease pool drain,
//   6. the draw pass, through the installed renderer (none: no draw).
// When stopped (stopAnimation), a frame runs only step 1.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/geometry.h"
#include "engine/base/ref_ptr.h"
#include "engine/render/command_list.h"
#include "engine/render/renderer.h"
#include "engine/scene/glview.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class MainThreadQueue;
class Scene;
class Scheduler;

class Director {
public:
    static Director* getInstance();
    // Tests: exits and cleans up every scene, replaces the scheduler, action manager and event
    // dispatcher with fresh ones, drains the autorelease pool, forgets the view and the renderer,
    // and restores the defaults (1/60 s interval, animating, counters at 0).
    static void reset();
    // Called at the start of every reset(), on the frame-loop thread, for services that live outside
    // the Director (the HTTP facility abandons the transfers started for the old scenes).
    static void addResetHook(std::function<void()> hook);
    // Work handed over by other threads, run at the start of the next frame. It lives as long as the
    // process: posting is safe from any thread at any moment, also during and after reset().
    static MainThreadQueue& getMainThreadQueue();

    GLView* getOpenGLView() const { return view_.get(); }
    void setOpenGLView(GLView* view);
    // The design size (the view's design resolution; the frame size before one is set).
    Size getWinSize() const;
    Vec2 getVisibleOrigin() const;
    Size getVisibleSize() const;

    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    void setDisplayStats(bool show) { displayStats_ = show; }
    bool isDisplayStats() const { return displayStats_; }

    // The first scene; it is entered during the next frame's scene switch.
    void runWithScene(Scene* scene);
    // Takes effect at the next scene switch; the old scene is exited and cleaned up.
    void replaceScene(Scene* scene);
    // The running scene stays alive (exited, not cleaned up) under the new one.
    void pushScene(Scene* scene);
    // Back to the scene below; with nothing below, the Director ends its scenes.
    void popScene();
    Scene* getRunningScene() const { return runningScene_; }
    // Whether the scene being replaced will be cleaned up (false for a push).
    bool isSendCleanupToScene() const { return sendCleanupToScene_; }
    bool hasPendingScene() const { return nextScene_ != nullptr; }
    size_t getSceneStackSize() const { return sceneStack_.size(); }

    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // One frame (see the order above). draw = false skips step 6 (desktop loops that run several
    // steps per displayed frame draw once with drawScene()).
    void mainLoop(float dt);
    void mainLoop(float dt, bool draw);
    // Builds the command list of the running scene and hands it to the renderer.
    void drawScene();
    // Fills `list` with the running scene's commands, sorted; usable without a renderer.
    void buildCommandList(render::CommandList& list);

    uint64_t getTotalFrames() const { return totalFrames_; }
    float getDeltaTime() const { return deltaTime_; }
    double getTotalTime() const { return totalTime_; }

    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }

    void setRenderer(render::Renderer* renderer) { renderer_ = renderer; }
    render::Renderer* getRenderer() const { return renderer_; }
    render::DrawStats lastDrawStats() const;
    // The commands of the last drawn frame (kept for inspection; reused next frame).
    const render::CommandList& lastCommandList() const { return commands_; }
    void setClearColor(const Color4B& color) { clearColor_ = color; }
    const Color4B& getClearColor() const { return clearColor_; }

private:
    Director();
    void createManagers();
    void destroyManagers();
    void setNextScene();
    void scheduleNextScene(Scene* scene, bool cleanupOld);
    void endScenes();

    RefPtr<GLView> view_;
    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    EventDispatcher* eventDispatcher_ = nullptr;
    render::Renderer* renderer_ = nullptr;
    render::CommandList commands_;
    bool warnedListWriter_ = false;
    Color4B clearColor_{0, 0, 0, 255};

    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    bool sendCleanupToScene_ = false;
    std::vector<Scene*> sceneStack_;

    double animationInterval_ = 1.0 / 60.0;
    bool displayStats_ = false;
    bool animating_ = true;
    uint64_t totalFrames_ = 0;
    float deltaTime_ = 0;
    double totalTime_ = 0;
};

}  // namespace engine
