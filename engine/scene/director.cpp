// Director: the scene stack, the frame loop in its fixed order, and the per-frame services.
#include "engine/scene/director.h"

#include "engine/actions/action_manager.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/base/thread_check.h"
#include "engine/input/event_dispatcher.h"
#include "engine/sched/main_thread_queue.h"
#include "engine/sched/scheduler.h"
#include "engine/scene/glview.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"

namespace engine {

Director* Director::getInstance() {
    // Never destroyed: node destructors at process exit may still ask for the services.
    static Director* instance = new Director();
    return instance;
}

Director::Director() {
    markFrameLoopThread();
    createManagers();
}

void Director::createManagers() {
    scheduler_ = new Scheduler();
    actionManager_ = new ActionManager();
    ActionManager* actions = actionManager_;
    scheduler_->scheduleUpdate(actions, Scheduler::kPrioritySystem, false,
                               [actions](float dt) { actions->update(dt); });
    eventDispatcher_ = new EventDispatcher();
}

void Director::destroyManagers() {
    Scheduler* oldScheduler = scheduler_;
    ActionManager* oldActions = actionManager_;
    EventDispatcher* oldEvents = eventDispatcher_;
    // Fresh services first: nodes that die while the old ones are torn down unregister harmlessly
    // from the new ones.
    createManagers();
    oldActions->release();
    oldScheduler->release();
    delete oldEvents;
}

MainThreadQueue& Director::getMainThreadQueue() {
    // Never destroyed: a worker thread may still post while static destructors run.
    static MainThreadQueue* queue = new MainThreadQueue();
    return *queue;
}

namespace {
std::vector<std::function<void()>>& resetHooks() {
    static std::vector<std::function<void()>>* hooks = new std::vector<std::function<void()>>();
    return *hooks;
}
}  // namespace

void Director::addResetHook(std::function<void()> hook) {
    if (hook) resetHooks().push_back(std::move(hook));
}

void Director::reset() {
    Director* director = getInstance();
    markFrameLoopThread();
    // A hook may add hooks; walk by index over what was there when the reset began.
    for (size_t i = 0, n = resetHooks().size(); i < n; ++i) {
        std::function<void()> hook = resetHooks()[i];  // a copy: adding a hook may move the list
        hook();
    }
    // Work posted for the old scenes must not run against the new ones.
    if (size_t dropped = getMainThreadQueue().clear())
        log("DIRECTOR: reset dropped %zu function(s) posted for the frame loop", dropped);
    getMainThreadQueue().open();
    director->endScenes();
    AutoreleasePool::getInstance().clear();
    director->destroyManagers();
    AutoreleasePool::getInstance().clear();
    director->view_ = nullptr;
    director->renderer_ = nullptr;
    director->commands_.clear();
    director->clearColor_ = Color4B(0, 0, 0, 255);
    director->animationInterval_ = 1.0 / 60.0;
    director->displayStats_ = false;
    director->animating_ = true;
    director->totalFrames_ = 0;
    director->deltaTime_ = 0;
    director->totalTime_ = 0;
}

void Director::endScenes() {
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    if (runningScene_) {
        Scene* running = runningScene_;
        runningScene_ = nullptr;
        if (running->isRunning()) {
            running->onExitTransitionDidStart();
            running->onExit();
        }
        running->cleanup();
        running->release();
    }
    // Scenes pushed below were exited when covered; they still need their clean-up.
    std::vector<Scene*> stack;
    stack.swap(sceneStack_);
    for (Scene* scene : stack) {
        if (scene->isRunning()) scene->onExit();
        scene->cleanup();
        scene->release();
    }
    sendCleanupToScene_ = false;
}

void Director::setOpenGLView(GLView* view) { view_.reset(view); }

Size Director::getWinSize() const { return view_ ? view_->getDesignResolutionSize() : Size(); }

Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(); }

Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : Size(); }

// --- scenes ---------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("DIRECTOR: runWithScene with a null scene");
        return;
    }
    if (runningScene_ || !sceneStack_.empty()) {
        log("DIRECTOR: runWithScene while a scene runs; replacing it");
        replaceScene(scene);
        return;
    }
    pushScene(scene);
}

void Director::scheduleNextScene(Scene* scene, bool cleanupOld) {
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
    sendCleanupToScene_ = cleanupOld;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("DIRECTOR: replaceScene with a null scene");
        return;
    }
    if (sceneStack_.empty()) {
        pushScene(scene);
        return;
    }
    scene->retain();
    sceneStack_.back()->release();
    sceneStack_.back() = scene;
    scheduleNextScene(scene, true);
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("DIRECTOR: pushScene with a null scene");
        return;
    }
    scene->retain();
    sceneStack_.push_back(scene);
    scheduleNextScene(scene, false);
}

void Director::popScene() {
    if (sceneStack_.size() <= 1) {
        endScenes();
        return;
    }
    sceneStack_.back()->release();
    sceneStack_.pop_back();
    scheduleNextScene(sceneStack_.back(), true);
}

void Director::setNextScene() {
    Scene* next = nextScene_;  // its retain passes to runningScene_
    nextScene_ = nullptr;
    bool nextIsTransition = dynamic_cast<TransitionScene*>(next) != nullptr;

    Scene* old = runningScene_;
    runningScene_ = next;
    if (old) {
        // A transition takes over the outgoing scene and exits it itself.
        if (!nextIsTransition && old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
        if (!nextIsTransition && sendCleanupToScene_) old->cleanup();
        old->release();
    }
    // A scene coming out of a transition has been entered by it already.
    if (next && !next->isRunning()) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

// --- frame loop -----------------------------------------------------------------------------

void Director::mainLoop(float dt) { mainLoop(dt, true); }

void Director::mainLoop(float dt, bool draw) {
    // Actions started from here to the action step wait for the next frame, also when a posted
    // function resumes a stopped loop; when one stops it, the hold ends with this short frame.
    actionManager_->holdNewActions();
    getMainThreadQueue().drain();
    if (!animating_) {
        actionManager_->endHold();
        return;
    }
    ++totalFrames_;
    deltaTime_ = dt;
    totalTime_ += dt;

    eventDispatcher_->dispatchQueuedTouches();
    scheduler_->update(dt);
    if (nextScene_) setNextScene();
    AutoreleasePool::getInstance().clear();
    if (draw) drawScene();
}

void Director::buildCommandList(render::CommandList& list) {
    list.clear();
    if (!runningScene_) return;
    DrawContext context(list);
    runningScene_->visit(context, AffineTransform::identity(), 0);
    list.sortByGlobalZ();
}

void Director::drawScene() {
    if (!renderer_) return;
    // With no global z anywhere the tree order is the drawing order: a renderer that takes a stream
    // gets the quads as the visit makes them.
    render::QuadStream* stream = Node::nodesWithGlobalZ() == 0 ? renderer_->beginStream() : nullptr;
    if (stream && runningScene_) {
        commands_.clear();
        DrawContext context(commands_, stream);
        runningScene_->visit(context, AffineTransform::identity(), 0);
        if (commands_.empty()) {
            renderer_->renderStream(getVisibleOrigin(), getVisibleSize(), clearColor_);
            if (view_) view_->swapBuffers();
            return;
        }
        // A node wrote to the list itself, past the stream: the list takes this frame whole.
        if (!warnedListWriter_) log("DRAW: a node writes commands directly; such frames are drawn from the list");
        warnedListWriter_ = true;
        renderer_->beginStream();  // drops what the stream had
    }
    buildCommandList(commands_);
    renderer_->render(commands_, getVisibleOrigin(), getVisibleSize(), clearColor_);
    if (view_) view_->swapBuffers();
}

render::DrawStats Director::lastDrawStats() const { return renderer_ ? renderer_->stats() : render::DrawStats(); }

}  // namespace engine
