// Transitions: the timing of the scene switch and the hand-over to the Director; the colour fade.
#include "engine/scene/transition.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/layer_color.h"

namespace engine {
namespace {

// The same tolerance as timed actions, so that 9 steps of 1/60 s reach 0.15 s.
constexpr double kTimeEpsilon = 1e-4;

}  // namespace

TransitionScene::~TransitionScene() = default;

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene) {
        log("TRANSITION: no incoming scene");
        return false;
    }
    if (!Scene::init()) return false;
    duration_ = std::max(0.0f, duration);
    inScene_.reset(scene);
    Scene* running = Director::getInstance()->getRunningScene();
    outScene_.reset(running == scene ? nullptr : running);
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    cleanupOut_ = Director::getInstance()->isSendCleanupToScene();
    // Touches would reach scenes that are on their way in or out.
    Director::getInstance()->getEventDispatcher()->setEnabled(false);
    if (outScene_ && outScene_->isRunning()) outScene_->onExitTransitionDidStart();
    if (!inScene_->isRunning()) inScene_->onEnter();
    elapsed_ = 0;
    onProgress(0);
    scheduleUpdate();
}

void TransitionScene::update(float dt) {
    if (finishing_) return;
    elapsed_ += dt;
    if (!switched_ && elapsed_ + kTimeEpsilon >= double(duration_) * switchAt_) switched_ = true;
    bool done = elapsed_ + kTimeEpsilon >= duration_;
    float progress = done || duration_ <= 0 ? 1.0f : float(elapsed_ / duration_);
    onProgress(progress);
    if (!done) return;
    Director* director = Director::getInstance();
    if (director->getRunningScene() == this && !director->hasPendingScene()) {
        finish();
    } else {
        // A newer scene change covers this one, which is on its way out: that change decides what
        // runs next, and this transition's incoming scene leaves with it.
        unscheduleUpdate();
    }
}

void TransitionScene::finish() {
    switched_ = true;
    finishing_ = true;
    unscheduleUpdate();
    Director::getInstance()->replaceScene(inScene_.get());
}

void TransitionScene::onExit() {
    Scene::onExit();
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    if (outScene_ && outScene_->isRunning()) outScene_->onExit();
    if (finishing_) {
        inScene_->onEnterTransitionDidFinish();
    } else if (inScene_->isRunning()) {
        // Replaced by another scene before the end: the incoming scene goes too.
        inScene_->onExitTransitionDidStart();
        inScene_->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (outScene_ && cleanupOut_) outScene_->cleanup();
    if (!finishing_) inScene_->cleanup();
}

void TransitionScene::onProgress(float) {}

void TransitionScene::visit(DrawContext& context, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    if (Scene* shown = getShownScene()) shown->visit(context, AffineTransform::identity(), 0);
    Scene::visit(context, parentToWorld, parentFlags);
}

// --- fade -----------------------------------------------------------------------------------

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new TransitionFade();
    if (transition->initWithColor(duration, scene, color)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Color3B::black());
}

TransitionFade::~TransitionFade() = default;

bool TransitionFade::initWithColor(float duration, Scene* scene, const Color3B& color) {
    if (!initWithDuration(duration, scene)) return false;
    Director* director = Director::getInstance();
    Size visible = director->getVisibleSize();
    veil_.reset(LayerColor::create(Color4B(color.r, color.g, color.b, 0), visible.width, visible.height));
    if (!veil_) return false;
    veil_->setPosition(director->getVisibleOrigin());
    addChild(veil_.get());
    return true;
}

void TransitionFade::onProgress(float progress) {
    // Opaque at the switch, clear at both ends.
    float half = switchAt_ > 0 ? switchAt_ : 0.5f;
    float alpha = progress <= half ? progress / half : (1.0f - progress) / (1.0f - half);
    alpha = std::min(1.0f, std::max(0.0f, alpha));
    veil_->setOpacity(static_cast<uint8_t>(alpha * 255.0f + 0.5f));
}

}  // namespace engine
