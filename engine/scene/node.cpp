// Node: tree maintenance, the cached transform, lifecycle propagation and the draw walk.
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/actions/action.h"
#include "engine/actions/action_manager.h"
#include "engine/base/log.h"
#include "engine/base/thread_check.h"
#include "engine/input/event_dispatcher.h"
#include "engine/sched/scheduler.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;

uint64_t nextOrderOfArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
ActionManager* actionManager() { return Director::getInstance()->getActionManager(); }
EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

// The snapshots of every walk under way, nested walks stacked above their callers'; kept between
// frames so that warm walks reuse the storage.
std::vector<Node*>& walkStack() {
    static std::vector<Node*> stack;
    return stack;
}

uint8_t multiply(uint8_t a, uint8_t b) {
    // Most of a tree is opaque and white: skip the division there.
    if (b == 255) return a;
    if (a == 255) return b;
    return static_cast<uint8_t>((unsigned(a) * unsigned(b) + 127) / 255);
}

}  // namespace

Node::ChildWalk::ChildWalk(const Node& parent)
    : parent_(parent), first_(walkStack().size()), count_(parent.children_.size()) {
    std::vector<Node*>& stack = walkStack();
    stack.insert(stack.end(), parent.children_.begin(), parent.children_.end());
    for (Node* child : parent.children_) child->retain();
}

Node::ChildWalk::~ChildWalk() {
    // From the top down: a release that ends a node may run a walk of its own, which stacks above
    // and pops back to this size.
    std::vector<Node*>& stack = walkStack();
    while (stack.size() > first_) {
        Node* child = stack.back();
        stack.pop_back();
        child->release();
    }
}

Node* Node::ChildWalk::at(size_t i) const {
    Node* child = walkStack()[first_ + i];
    return child->parent_ == &parent_ ? child : nullptr;
}

// The draw walk sees the tree exactly as a ChildWalk would, without copying and retaining every
// child each frame: until the child list changes it reads the list itself; the first change
// (through beforeChildrenChange) copies the list as it was and retains it, after which the walk goes
// on over that copy, skipping children that have left. Walks nest strictly, so each depth owns one
// snapshot vector, kept between frames.
class Node::VisitWalk {
public:
    explicit VisitWalk(Node& parent)
        : parent_(parent), outer_(parent.visitWalk_), count_(parent.children_.size()), depth_(depth()++) {
        parent.visitWalk_ = this;
    }
    ~VisitWalk() {
        parent_.visitWalk_ = outer_;
        if (taken_) {
            // From the top down, as a ChildWalk ends; a release that ends a node may walk deeper.
            while (!snapshots()[depth_].empty()) {
                Node* child = snapshots()[depth_].back();
                snapshots()[depth_].pop_back();
                child->release();
            }
        }
        --depth();
    }
    VisitWalk(const VisitWalk&) = delete;
    VisitWalk& operator=(const VisitWalk&) = delete;

    size_t size() const { return count_; }
    // Still over the live list, which is then as it was when the walk began.
    bool onLiveList() const { return !taken_; }
    Node* at(size_t i) const {
        if (!taken_) return parent_.children_[i];
        Node* child = snapshots()[depth_][i];
        return child->parent_ == &parent_ ? child : nullptr;
    }
    // The list is about to change: keep it as it is now, which is as it was when the walk began.
    void takeSnapshot() {
        for (VisitWalk* walk = this; walk; walk = walk->outer_) {
            if (walk->taken_) continue;
            std::vector<std::vector<Node*>>& all = snapshots();
            if (all.size() <= walk->depth_) all.resize(walk->depth_ + 1);
            std::vector<Node*>& copy = all[walk->depth_];
            copy.assign(parent_.children_.begin(), parent_.children_.end());
            for (Node* child : copy) child->retain();
            walk->taken_ = true;
        }
    }

private:
    static size_t& depth() {
        static size_t value = 0;
        return value;
    }
    static std::vector<std::vector<Node*>>& snapshots() {
        static std::vector<std::vector<Node*>> all;
        return all;
    }

    Node& parent_;
    VisitWalk* outer_;  // an earlier walk over the same children, still under way
    size_t count_;
    size_t depth_;
    bool taken_ = false;
};

void Node::beforeChildrenChange() {
    if (visitWalk_) visitWalk_->takeSnapshot();
}

Node::Node() : orderOfArrival_(nextOrderOfArrival()) {
    // The services' bookkeeping for this node is made now, so that starting its first action or
    // update later (in a frame that creates nothing) allocates nothing.
    Director* director = Director::getInstance();
    if (ActionManager* actions = director->getActionManager()) actions->prepareTarget(this);
    if (Scheduler* sched = director->getScheduler()) sched->prepareTarget(this);
}

Node* Node::create() { return createWithInit<Node>(); }

bool Node::init() { return true; }

Node::~Node() {
    if (globalZOrder_ != 0) --nodesWithGlobalZ_;
    // A node can die without a clean-up (removed with cleanup = false, or never added): make sure no
    // service keeps calling it.
    Director* director = Director::getInstance();
    if (ActionManager* actions = director->getActionManager()) actions->forgetTarget(this);
    if (Scheduler* sched = director->getScheduler()) sched->forgetTarget(this);
    if (EventDispatcher* events = director->getEventDispatcher()) events->removeEventListenersForTarget(this);
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
}

// --- children -------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
    checkFrameLoopThread("NODE: addChild");
    if (!child) {
        log("NODE: addChild with a null child");
        return;
    }
    if (child->parent_) {
        log("NODE: addChild of a node that already has a parent");
        return;
    }
    if (child == this) {
        log("NODE: a node cannot be its own child");
        return;
    }
    child->retain();
    insertChild(child, localZOrder);
    child->parent_ = this;
    child->setWorldDirtyRecursive(true);
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child) child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->name_ = name;
    addChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    beforeChildrenChange();
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextOrderOfArrival();
    // Everything already there arrived earlier, so the new child goes after all of equal z.
    auto at = std::upper_bound(children_.begin(), children_.end(), localZOrder,
                               [](int z, const Node* other) { return z < other->localZOrder_; });
    children_.insert(at, child);
    shape_.spriteLeaf = false;
}

void Node::removeChild(Node* child, bool cleanup) {
    checkFrameLoopThread("NODE: removeChild");
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Keep it alive through its exit, which may run user code.
    child->retain();
    if (running_ || child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit may have moved it already.
    if (child->parent_ == this) {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it != children_.end()) {
            beforeChildrenChange();
            children_.erase(it);
            shape_.spriteLeaf = sprite_ && children_.empty();
            child->parent_ = nullptr;
            child->setWorldDirtyRecursive(true);
            child->release();
        }
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    checkFrameLoopThread("NODE: removeAllChildren");
    while (!children_.empty()) {
        // From the back so that the erase is cheap; exits may remove siblings too.
        detachChild(children_.back(), cleanup);
    }
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    if (tag == INVALID_TAG) return nullptr;
    for (Node* child : children_) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::sortAllChildren() {
    beforeChildrenChange();
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
}

void Node::setGlobalZOrder(float z) {
    if ((z != 0) != (globalZOrder_ != 0)) {
        if (z != 0)
            ++nodesWithGlobalZ_;
        else
            --nodesWithGlobalZ_;
    }
    globalZOrder_ = z;
}

void Node::setLocalZOrder(int z) {
    checkFrameLoopThread("NODE: setLocalZOrder");
    // Re-setting the same z must not move the node behind its equals.
    if (z == localZOrder_) return;
    if (!parent_) {
        localZOrder_ = z;
        return;
    }
    parent_->beforeChildrenChange();
    auto& siblings = parent_->children_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end()) siblings.erase(it);
    parent_->insertChild(this, z);
}

// --- transform ------------------------------------------------------------------------------

void Node::setAnchorPoint(const Vec2& anchor) {
    if (anchor == anchorPoint_) return;
    anchorPoint_ = anchor;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    if (scaleX == scaleX_ && scaleY == scaleY_) return;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    markTransformDirty();
}

void Node::setSkewX(float degrees) {
    if (degrees == skewX_) return;
    skewX_ = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees) {
    if (degrees == skewY_) return;
    skewY_ = degrees;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore == notOnlyMoved_.anchorIgnored) return;
    notOnlyMoved_.anchorIgnored = ignore;
    markTransformDirty();
}

void Node::markTransformDirty() {
    notOnlyMoved_.linearDirty = true;
    transformDirty_ = true;
    inverseDirty_ = true;
    setWorldDirtyRecursive(true);
}

void Node::setWorldDirtyRecursive(bool linear) {
    // A node's descendants are always at least as stale as the node itself, so the walk stops at
    // one that is stale enough already.
    if (worldDirty_ && (notOnlyMoved_.worldLinearDirty || !linear)) return;
    worldDirty_ = true;
    if (linear) notOnlyMoved_.worldLinearDirty = true;
    for (Node* child : children_) child->setWorldDirtyRecursive(linear);
}

AffineTransform Node::getNodeToParentTransform() const { return nodeToParent(); }

void Node::updateNodeToParent() const {
    // parent <- translate(position) * rotate * scale * skew * translate(-anchor) <- node
    Vec2 anchor = getAnchorPointInPoints();
    Vec2 origin = position_;
    if (notOnlyMoved_.anchorIgnored) origin += anchor;

    AffineTransform local;
    local.a = scaleX_;
    local.d = scaleY_;
    if (skewX_ != 0 || skewY_ != 0) {
        AffineTransform skew;
        skew.c = std::tan(skewX_ * kPi / 180.0f);
        skew.b = std::tan(skewY_ * kPi / 180.0f);
        local = local.after(skew);
    }
    if (rotation_ != 0) {
        float radians = rotation_ * kPi / 180.0f;
        float cosine = std::cos(radians), sine = std::sin(radians);
        // Clockwise on a y-up screen.
        AffineTransform rotate{cosine, -sine, sine, cosine, 0, 0};
        local = rotate.after(local);
    }
    Vec2 shifted = local.apply(anchor);
    local.tx = origin.x - shifted.x;
    local.ty = origin.y - shifted.y;

    transform_ = local;
    anchorShift_ = shifted;
    transformDirty_ = false;
    notOnlyMoved_.linearDirty = false;
}

AffineTransform Node::getParentToNodeTransform() const {
    if (inverseDirty_) {
        inverse_ = getNodeToParentTransform().inverse();
        inverseDirty_ = false;
    }
    return inverse_;
}

AffineTransform Node::getNodeToWorldTransform() const {
    if (worldDirty_) {
        world_ = parent_ ? parent_->getNodeToWorldTransform().after(nodeToParent()) : nodeToParent();
        worldDirty_ = false;
        notOnlyMoved_.worldLinearDirty = false;
        notOnlyMoved_.worldTurned = true;
    }
    return world_;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- look -----------------------------------------------------------------------------------

uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_) return multiply(look_.a, parent_->getDisplayedOpacity());
    return look_.a;
}

Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) {
        Color3B above = parent_->getDisplayedColor();
        return {multiply(look_.r, above.r), multiply(look_.g, above.g), multiply(look_.b, above.b)};
    }
    return getColor();
}

// --- actions --------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        log("NODE: runAction with a null action");
        return nullptr;
    }
    actionManager()->addAction(action, this, !running_ || paused_);
    return action;
}

void Node::stopAllActions() { actionManager()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) {
    if (action) actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) { actionManager()->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) { return actionManager()->getActionByTag(tag, this); }

ssize_t Node::getNumberOfRunningActions() const { return actionManager()->getNumberOfRunningActionsInTarget(this); }

// --- scheduling -----------------------------------------------------------------------------

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    scheduler()->scheduleUpdate(this, priority, !running_ || paused_, [this](float dt) {
        RetainForCall keep(this);
        update(dt);
    });
}

void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::kRepeatForever, 0, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    auto kept = [this, callback = std::move(callback)](float dt) {
        RetainForCall keep(this);
        callback(dt);
    };
    scheduler()->schedule(std::move(kept), this, interval, repeat, delay, !running_ || paused_, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    schedule(std::move(callback), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(key, this); }

void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllForTarget(this); }

bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(key, const_cast<Node*>(this)); }

void Node::pause() {
    paused_ = true;
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
}

void Node::resume() {
    paused_ = false;
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
}

// --- lifecycle ------------------------------------------------------------------------------

void Node::onEnter() {
    transitionFinished_ = false;
    running_ = true;
    resume();
    forEachChild([](Node* child) {
        if (!child->running_) child->onEnter();
    });
}

void Node::onEnterTransitionDidFinish() {
    transitionFinished_ = true;
    forEachChild([](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChild([](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
    forEachChild([](Node* child) {
        if (child->running_) child->onExit();
    });
    // Pause without touching paused_: it records explicit pauses, which onEnter lifts anyway.
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
    running_ = false;
    transitionFinished_ = false;
}

void Node::cleanup() {
    actionManager()->removeAllActionsFromTarget(this);
    scheduler()->unscheduleAllForTarget(this);
    dispatcher()->removeEventListenersForTarget(this);
    forEachChild([](Node* child) { child->cleanup(); });
}

// --- drawing --------------------------------------------------------------------------------

inline uint32_t Node::updateWorld(const AffineTransform& parentToWorld, uint32_t parentFlags) {
    const AffineTransform& local = nodeToParent();
    worldDirty_ = false;
    if ((parentFlags & FLAGS_LINEAR_DIRTY) || notOnlyMoved_.worldLinearDirty) {
        world_ = parentToWorld.after(local);
        notOnlyMoved_.worldLinearDirty = false;
        notOnlyMoved_.worldTurned = true;
        return FLAGS_TRANSFORM_DIRTY | FLAGS_LINEAR_DIRTY;
    }
    // Only translations moved along the way: the linear part stands, and the translation comes out
    // as after() would compute it.
    const AffineTransform& p = parentToWorld;
    world_.tx = p.a * local.tx + p.c * local.ty + p.tx;
    world_.ty = p.b * local.tx + p.d * local.ty + p.ty;
    return FLAGS_TRANSFORM_DIRTY;
}

void Node::visit(DrawContext& context, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    if (!shape_.visible) return;
    uint32_t flags = parentFlags;
    if ((parentFlags & FLAGS_TRANSFORM_DIRTY) || worldDirty_) flags |= updateWorld(parentToWorld, parentFlags);
    if (children_.empty()) {
        // A leaf, as visitChildrenAndSelf would draw it, without the call.
        takeDrawLook(context);
        draw(context, world_);
        return;
    }
    visitChildrenAndSelf(context, world_, flags);
}

void Node::takeDrawLook(const DrawContext& context) {
    // What a parent that cascades nothing hands down: the node's own look.
    if (context.inherited.bits() == 0xFFFFFFFFu) {
        drawLook_ = look_;
    } else {
        takeCascadedLook(context.inherited);
    }
}

void Node::takeCascadedLook(const Color4B& above) {
    drawLook_ = {multiply(look_.r, above.r), multiply(look_.g, above.g), multiply(look_.b, above.b),
                 multiply(look_.a, above.a)};
}

void Node::visitChildrenAndSelf(DrawContext& context, const AffineTransform& nodeToWorld, uint32_t flags) {
    takeDrawLook(context);
    // A leaf hands nothing down; its draw reads its own look, not the context's.
    if (children_.empty()) {
        draw(context, nodeToWorld);
        return;
    }

    Color4B saved = context.inherited;
    context.inherited = {255, 255, 255, cascadeOpacity_ ? drawLook_.a : uint8_t(255)};
    if (cascadeColor_) context.inherited = {drawLook_.r, drawLook_.g, drawLook_.b, context.inherited.a};

    visitChildrenInOrder(context, nodeToWorld, flags);

    context.inherited = saved;
}

void Node::visitChild(Node* child, DrawContext& context, const AffineTransform& nodeToWorld, uint32_t flags) {
    if (child->shape_.spriteLeaf) {
        // Most of a tree: a sprite leaf, visited and drawn here as its visit would, without the calls.
        if (!child->shape_.visible) return;
        if ((flags & FLAGS_TRANSFORM_DIRTY) || child->worldDirty_) child->updateWorld(nodeToWorld, flags);
        child->takeDrawLook(context);
        static_cast<Sprite*>(child)->drawQuad(context, child->world_);
        return;
    }
    child->visit(context, nodeToWorld, flags);
}

// A parent's world transform as a moved-only child's world translation takes it: t = (a, b) * tx +
// (c, d) * ty + (tx, ty) of the parent, as updateWorld works it out.
struct Node::MoveUnder {
#if defined(__SSE2__)
    explicit MoveUnder(const AffineTransform& p)
        : ab(_mm_setr_ps(p.a, p.b, 0, 0)), cd(_mm_setr_ps(p.c, p.d, 0, 0)), shift(_mm_setr_ps(p.tx, p.ty, 0, 0)) {}
    __m128 ab, cd, shift;
#else
    explicit MoveUnder(const AffineTransform& p) : t(p) {}
    AffineTransform t;
#endif
};

inline void Node::moveWorld(const MoveUnder& under) {
#if defined(__SSE2__)
    auto pair = [](const void* two) { return _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(two))); };
    // The node-to-parent translation, as nodeToParent() takes it for a move: position - anchor shift.
    const __m128 local = _mm_sub_ps(pair(&position_), pair(&anchorShift_));
    _mm_storel_pi(reinterpret_cast<__m64*>(&transform_.tx), local);
    const __m128 x = _mm_shuffle_ps(local, local, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(local, local, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 at = _mm_add_ps(_mm_add_ps(_mm_mul_ps(under.ab, x), _mm_mul_ps(under.cd, y)), under.shift);
    _mm_storel_pi(reinterpret_cast<__m64*>(&world_.tx), at);
#else
    const AffineTransform& p = under.t;
    transform_.tx = position_.x - anchorShift_.x;
    transform_.ty = position_.y - anchorShift_.y;
    world_.tx = p.a * transform_.tx + p.c * transform_.ty + p.tx;
    world_.ty = p.b * transform_.tx + p.d * transform_.ty + p.ty;
#endif
}

template <bool kParentMoved>
[[gnu::noinline]] size_t Node::drawSpriteLeaves(size_t first, DrawContext& context,
                                                const AffineTransform& nodeToWorld) {
    // Nothing drawn here can change the tree or the run but through the cursor, and nothing here
    // calls out: all of it is read once, and the compiler may keep it in registers. A sprite that
    // needs more than moving its kept quad (a new look, mapping, linear part or texture) is left to
    // visitChild. The caller sees to a stream, a parent that hands no look down, and one whose
    // linear part stands.
    render::QuadStream::Cursor run(*context.stream);
    Node* const* const children = children_.data();
    Node* const* const end = children + children_.size();
    const MoveUnder parentLinear(nodeToWorld);
    const uint32_t textureChanges = SpriteFrame::textureChanges();
    Node* const* at = children + first;
    for (; at != end; ++at) {
        Node* child = *at;
        if (!child->shownSpriteLeaf()) {
            if (child->shape_.spriteLeaf) continue;  // hidden
            break;
        }
        auto* sprite = static_cast<Sprite*>(child);
        if (!sprite->continues(run, textureChanges)) break;
        // Turned, scaled or placed by its corner, or its kept corners not through its world's
        // linear part: more than a run does.
        if (child->moreThanMoved()) break;
        if (kParentMoved || child->worldDirty_) {
            // Moved only, here or above: updateWorld's arithmetic, without its tests.
            child->moveWorld(parentLinear);
            child->transformDirty_ = false;
            child->worldDirty_ = false;
        }
        const uint32_t look = child->look_.bits();
        if (!sprite->keptFor(run.mappingKey() | look)) break;
        // drawLook_ is left as it is: only a node's own draw reads it, after its visit has set it.
        sprite->placeKept(run.keptStamp(), run.frameStamp(), run.next(), child->world_);
        run.advance(child->look_.bits());  // read again: the loop has no register to keep it in
    }
    return size_t(at - children);
}

void Node::visitChildrenInOrder(DrawContext& context, const AffineTransform& nodeToWorld, uint32_t flags) {
    // A node's draw() may change the tree (a custom node removing itself or a sibling): walk a
    // snapshot, and skip children that have left.
    VisitWalk walk(*this);
    // A copy the compiler may keep in registers across the children: their writes cannot touch it.
    const AffineTransform parent = nodeToWorld;
    size_t i = 0;
    for (; i < walk.size(); ++i) {
        Node* child = walk.at(i);
        if (!child) continue;
        if (child->localZOrder_ >= 0) break;
        visitChild(child, context, parent, flags);
    }
    draw(context, parent);
    if (!context.stream || context.inherited.bits() != 0xFFFFFFFFu || (flags & FLAGS_LINEAR_DIRTY)) {
        // No runs of sprites to draw here (see drawSpriteLeaves).
        for (; i < walk.size(); ++i) {
            if (Node* child = walk.at(i)) visitChild(child, context, parent, flags);
        }
    } else {
        for (; i < walk.size(); ++i) {
            Node* child = walk.at(i);
            if (!child) continue;
            if (child->shape_.spriteLeaf && walk.onLiveList()) {
                // Most of a tree: sprites drawn in a row; the first that cannot be comes back here.
                i = (flags & FLAGS_TRANSFORM_DIRTY) ? drawSpriteLeaves<true>(i, context, parent)
                                                    : drawSpriteLeaves<false>(i, context, parent);
                if (i == walk.size()) break;
                child = walk.at(i);
            }
            visitChild(child, context, parent, flags);
        }
    }
}

void Node::draw(DrawContext&, const AffineTransform&) {}

}  // namespace engine
