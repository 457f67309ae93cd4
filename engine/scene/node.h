// The scene-graph node: a reference-counted tree with a cached affine transform, z-ordered
// children, look (visibility, opacity, colour), and the hooks into actions, scheduling and drawing.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <sys/types.h>
#include <string>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/geometry.h"
#include "engine/base/ref.h"
#include "engine/render/command_list.h"

namespace engine {

class Action;
class Scene;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;
    // visit() flags passed down to children: the parent's world transform changed since the last
    // visit, and whether its linear part (not only its translation) did.
    static constexpr uint32_t FLAGS_TRANSFORM_DIRTY = 1u;
    static constexpr uint32_t FLAGS_LINEAR_DIRTY = 2u;

    static Node* create();
    virtual bool init();
    ~Node() override;

    // --- children ---------------------------------------------------------------------------
    // A child must not have a parent already. Adding retains it; a running parent enters it.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Removing exits the child (when running), cleans it up when asked, and releases it.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);

    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T getChildByName(const std::string& name) const {
        return static_cast<T>(getChildByName(name));
    }
    // Sorted by local z-order; ties keep the order in which they were added (or last reordered).
    // The list itself changes as soon as a child is added or removed: code that may remove children
    // (its own or others) while it walks them uses forEachChild or a ChildWalk instead.
    const std::vector<Node*>& getChildren() const { return children_; }

    // A walk over the children as they were when it began, safe whatever the walk does to the tree:
    // each child is retained until the walk ends, and one that has left this node in the meantime is
    // skipped (at() gives null). Children added during the walk are not part of it. Frame-loop thread
    // only; a warm walk does not allocate.
    class ChildWalk {
    public:
        explicit ChildWalk(const Node& parent);
        ~ChildWalk();
        ChildWalk(const ChildWalk&) = delete;
        ChildWalk& operator=(const ChildWalk&) = delete;
        size_t size() const { return count_; }
        // The i-th child of the snapshot while it is still a child of the parent, else null.
        Node* at(size_t i) const;

    private:
        const Node& parent_;
        size_t first_;  // in the shared snapshot stack
        size_t count_;
    };
    // Calls fn(child) for each child through a ChildWalk.
    template <class F>
    void forEachChild(F&& fn) const {
        ChildWalk walk(*this);
        for (size_t i = 0; i < walk.size(); ++i) {
            if (Node* child = walk.at(i)) fn(child);
        }
    }
    ssize_t getChildrenCount() const { return static_cast<ssize_t>(children_.size()); }
    Node* getParent() const { return parent_; }
    // The scene at the root of this node's tree, or null when the root is not a scene.
    Scene* getScene() const;
    // Children are kept sorted at all times; kept for callers that expect to ask for it.
    void sortAllChildren();

    // --- transform --------------------------------------------------------------------------
    void setPosition(const Vec2& position) {
        if (position == position_) return;
        position_ = position;
        markPositionDirty();
    }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    // A fraction of the content size: (0, 0) bottom-left, (0.5, 0.5) the middle.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const {
        return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float scale) { setScale(scale, scale); }
    virtual void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) { setScale(scaleX, scaleY_); }
    void setScaleY(float scaleY) { setScale(scaleX_, scaleY); }
    // The x scale; meaningful as "the" scale when both are equal.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees; positive turns clockwise on screen.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    // Degrees. skewX leans vertical lines (x += tan(skewX) * y), skewY horizontal ones.
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return skewX_; }
    float getSkewY() const { return skewY_; }

    // When set, the node's origin (not its anchor) sits at its position; the anchor still centres
    // rotation and scale. Layers and scenes work this way.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return notOnlyMoved_.anchorIgnored; }

    // Cached; recomputed only after a change.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The content rectangle through the node-to-parent transform, in the parent's space.
    Rect getBoundingBox() const;

    // --- look -------------------------------------------------------------------------------
    virtual void setVisible(bool visible) { shape_.visible = visible; }
    bool isVisible() const { return shape_.visible; }
    virtual void setOpacity(uint8_t opacity) { look_.a = opacity; }
    uint8_t getOpacity() const { return look_.a; }
    // The opacity multiplied by the displayed opacity of a parent that cascades it.
    uint8_t getDisplayedOpacity() const;
    virtual void setColor(const Color3B& color) { look_ = {color.r, color.g, color.b, look_.a}; }
    Color3B getColor() const { return {look_.r, look_.g, look_.b}; }
    Color3B getDisplayedColor() const;
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // Reorders the node among its siblings; it then comes last among those of equal z.
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    // Draw order across the whole tree: a higher global z draws later, whatever the tree says.
    virtual void setGlobalZOrder(float z);
    float getGlobalZOrder() const { return globalZOrder_; }
    // How many nodes alive have a global z other than 0: with none, drawing order is tree order and
    // the draw pass needs no sort.
    static unsigned nodesWithGlobalZ() { return nodesWithGlobalZ_; }

    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // --- actions ----------------------------------------------------------------------------
    // Starts paused when the node is not running; it resumes on enter.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // --- scheduling -------------------------------------------------------------------------
    // Calls update(dt) every frame while the node is running.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);
    // Keyed callbacks; interval 0 means every frame. A key already in use is replaced.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    // repeat: extra calls after the first (0 = once); delay before the first call.
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Pauses and resumes this node's actions, schedules and touch listeners (not its children's).
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return paused_; }

    // --- lifecycle --------------------------------------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and schedules, removes touch listeners, for this node and all below it.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- drawing ----------------------------------------------------------------------------
    // Appends this subtree's commands: children with negative z, the node itself, the rest.
    virtual void visit(DrawContext& context, const AffineTransform& parentToWorld, uint32_t parentFlags);
    // Appends the node's own commands (none for a plain node).
    virtual void draw(DrawContext& context, const AffineTransform& nodeToWorld);

    virtual const char* typeName() const { return "Node"; }

protected:
    // Visits children and self with the given world transform; shared by subclasses that wrap
    // the walk (clipping).
    void visitChildrenAndSelf(DrawContext& context, const AffineTransform& nodeToWorld, uint32_t flags);
    // The children with negative z, the node's own draw, the rest.
    void visitChildrenInOrder(DrawContext& context, const AffineTransform& nodeToWorld, uint32_t flags);
    // Marks this node's and its descendants' world transforms stale.
    void markTransformDirty();
    // The same, for a change that moves the node without turning, scaling or skewing it.
    void markPositionDirty() {
        transformDirty_ = true;
        inverseDirty_ = true;
        if (worldDirty_) return;
        worldDirty_ = true;
        if (shape_.spriteLeaf) return;  // no children, known without reading the list
        for (Node* child : children_) child->setWorldDirtyRecursive(false);
    }
    // Displayed opacity/colour during a visit, from the context.
    uint8_t drawOpacity() const { return drawLook_.a; }
    Color3B drawColor() const { return {drawLook_.r, drawLook_.g, drawLook_.b}; }
    // Both, as a vertex takes them.
    const Color4B& drawLook() const { return drawLook_; }
    bool isTransitionFinished() const { return transitionFinished_; }
    // For Sprite alone: its kept corners are (or are not) through the linear part of the world
    // transform the node holds now.
    void cornersPlacedBy(bool worldsLinearPart) const { notOnlyMoved_.worldTurned = !worldsLinearPart; }
    const AffineTransform& heldWorld() const { return world_; }
    // For Sprite alone: the draw walk draws this node itself, without the calls, while it has no
    // children.
    void markSpriteLeaf() {
        sprite_ = true;
        shape_.spriteLeaf = children_.empty();
    }

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);
    // Marks this node's and its descendants' world transforms stale; `linear`: their linear parts too.
    void setWorldDirtyRecursive(bool linear);
    // The node-to-parent transform, brought up to date.
    const AffineTransform& nodeToParent() const {
        if (transformDirty_) {
            if (notOnlyMoved_.linearDirty) {
                updateNodeToParent();
            } else {
                // Moved only: the linear part and the anchor's shift stand.
                Vec2 origin = position_;
                if (notOnlyMoved_.anchorIgnored) origin += getAnchorPointInPoints();
                transform_.tx = origin.x - anchorShift_.x;
                transform_.ty = origin.y - anchorShift_.y;
                transformDirty_ = false;
            }
        }
        return transform_;
    }
    // The whole transform afresh, after a change of its linear part.
    void updateNodeToParent() const;
    // Brings world_ up to date for a visit from a parent at parentToWorld; returns the flags that
    // say what changed.
    uint32_t updateWorld(const AffineTransform& parentToWorld, uint32_t parentFlags);
    // Sets the displayed opacity and colour this visit draws with.
    // (Defined and used in node.cpp only.)
    inline void takeDrawLook(const DrawContext& context);
    // The same under a parent that cascades its look; kept apart so that the common case stays short.
    [[gnu::noinline]] void takeCascadedLook(const Color4B& above);
    // The draw walk over the children: reads the live list, and takes a ChildWalk's retained
    // snapshot only when the list is about to change while it runs (see node.cpp).
    class VisitWalk;
    // A child's visit, from the walk over this node's children.
    inline void visitChild(Node* child, DrawContext& context, const AffineTransform& nodeToWorld, uint32_t flags);
    // A moved-only child's world translation under a parent (drawSpriteLeaves), and its
    // arithmetic.
    struct MoveUnder;
    inline void moveWorld(const MoveUnder& under);
    // Draws children_[first] on, while they are sprites without children whose kept quads
    // continue the stream's run, and returns the index of the first child it leaves to visitChild.
    // kParentMoved: this node's world transform has moved since the last frame.
    template <bool kParentMoved>
    size_t drawSpriteLeaves(size_t first, DrawContext& context, const AffineTransform& nodeToWorld);
    // Called before any change to children_: hands the walks under way their snapshot.
    void beforeChildrenChange();

    Node* parent_ = nullptr;
    bool sprite_ = false;             // markSpriteLeaf
    VisitWalk* visitWalk_ = nullptr;  // the innermost draw walk over children_, if any
    uint64_t orderOfArrival_ = 0;

    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    float skewX_ = 0, skewY_ = 0;
    mutable AffineTransform inverse_;

    float globalZOrder_ = 0;
    static inline unsigned nodesWithGlobalZ_ = 0;
    std::string name_;
    int tag_ = INVALID_TAG;
    bool running_ = false;
    bool paused_ = false;
    bool transitionFinished_ = false;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;

    // What the draw walk and setPosition read and write for every node, together and last, so
    // that a walk over thousands of moving sprites touches as few cache lines as it can (a
    // sprite's own draw fields follow in the next ones).
    std::vector<Node*> children_;
    Vec2 position_;
    mutable Vec2 anchorShift_;  // the anchor through the linear part, which tx, ty take off
    mutable AffineTransform transform_;
    mutable AffineTransform world_;
    Color4B look_;      // colour (r, g, b) and opacity (a), side by side as a vertex takes them
    Color4B drawLook_;  // displayed colour and opacity during a visit
    int localZOrder_ = 0;
    // In this order so that a move marks (inverse, transform) and the walk clears (transform,
    // world) with one store each.
    mutable bool inverseDirty_ = true;
    mutable bool transformDirty_ = true;
    mutable bool worldDirty_ = true;
    // Side by side so that the walk's runs of sprites test both at once (shownSpriteLeaf()).
    struct Shape {
        bool visible = true;
        bool spriteLeaf = false;  // a Sprite (sprite_) without children: kept with the children list
    };
    Shape shape_;
    bool shownSpriteLeaf() const {
        static_assert(sizeof(Shape) == sizeof(uint16_t), "one half-word");
        uint16_t both;
        std::memcpy(&both, &shape_, sizeof both);
        return both == 0x0101;  // each byte a true bool, in either byte order
    }
    // What makes a move of this node more than a new translation, side by side so that the walk's
    // runs of sprites test all of it at once (moreThanMoved()).
    struct NotOnlyMoved {
        bool linearDirty = true;       // scale, rotation, skew or anchor changed, not only position
        bool worldLinearDirty = true;  // world_'s linear part is stale, not only its translation
        bool anchorIgnored = false;    // ignoreAnchorPointForPosition: a move adds the anchor
        // world_'s linear part may differ from the one a sprite's kept corners were last placed
        // by; set whenever it is worked out afresh, cleared by the sprite (cornersPlacedBy).
        bool worldTurned = true;
    };
    mutable NotOnlyMoved notOnlyMoved_;
    bool moreThanMoved() const {
        static_assert(sizeof(NotOnlyMoved) == sizeof(uint32_t), "one word");
        uint32_t any;
        std::memcpy(&any, &notOnlyMoved_, sizeof any);
        return any != 0;
    }

protected:
    Node();
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
