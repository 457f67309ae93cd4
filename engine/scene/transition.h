// Scene changes with an effect. The transition runs as the Director's scene; when it is done it
// replaces itself with the incoming scene.
//
// Timing: the incoming scene is entered (onEnter) when the transition starts, so its actions and
// schedules count from then, as if it had been run directly; it is drawn from the switch point on.
// The outgoing scene keeps running until the end. At the end the outgoing scene exits (and is
// cleaned up when it was replaced) and the incoming one gets onEnterTransitionDidFinish. A scene
// change asked for while a transition runs wins over it: the covered transition hands nothing over.
#pragma once

#include "engine/base/ref_ptr.h"

#include "engine/base/color.h"
#include "engine/scene/scene.h"

namespace engine {

class LayerColor;

// Base of timed transitions: holds the outgoing scene (the running one at creation) and the incoming
// one, and keeps touches off while it runs.
class TransitionScene : public Scene {
public:
    ~TransitionScene() override;

    Scene* getInScene() const { return inScene_.get(); }
    Scene* getOutScene() const { return outScene_.get(); }
    float getDuration() const { return duration_; }
    // The scene currently shown (out before the switch, in after it).
    Scene* getShownScene() const { return switched_ ? inScene_.get() : outScene_.get(); }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(DrawContext& context, const AffineTransform& parentToWorld, uint32_t parentFlags) override;
    const char* typeName() const override { return "TransitionScene"; }

protected:
    bool initWithDuration(float duration, Scene* scene);
    // Progress 0..1 over the whole duration.
    virtual void onProgress(float progress);
    // Hands the incoming scene to the Director.
    void finish();

private:
    RefPtr<Scene> inScene_;
    RefPtr<Scene> outScene_;
    float duration_ = 0;
    double elapsed_ = 0;
    bool switched_ = false;
    bool finishing_ = false;
    bool cleanupOut_ = true;

protected:
    // Where drawing switches from the outgoing to the incoming scene, as a fraction of the duration.
    float switchAt_ = 0.5f;

protected:
    TransitionScene() = default;
    ENGINE_CREATED_WITH_INIT;
};

// First half: the outgoing scene fades to the colour; second half: the colour fades to the
// incoming scene, which is drawn from the midpoint.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    static TransitionFade* create(float duration, Scene* scene);
    ~TransitionFade() override;

    const char* typeName() const override { return "TransitionFade"; }

protected:
    void onProgress(float progress) override;

private:
    bool initWithColor(float duration, Scene* scene, const Color3B& color);
    RefPtr<LayerColor> veil_;

protected:
    TransitionFade() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
