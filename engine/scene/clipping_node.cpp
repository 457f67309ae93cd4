// ClippingNode: wraps its subtree in a stencil group whose mask is drawn from the stencil node.
#include "engine/scene/clipping_node.h"

namespace engine {

ClippingNode* ClippingNode::create() { return createWithInit<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = create();
    if (node) node->setStencil(stencil);
    return node;
}

ClippingNode::~ClippingNode() {
    if (stencil_) stencil_->release();
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_) return;
    if (stencil) stencil->retain();
    if (stencil_) {
        // The stencil lives the clipping node's life: leave it the way a removed child is left.
        if (stencil_->isRunning()) {
            stencil_->onExitTransitionDidStart();
            stencil_->onExit();
        }
        stencil_->release();
    }
    stencil_ = stencil;
    if (stencil_ && isRunning()) {
        stencil_->onEnter();
        if (isTransitionFinished()) stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (stencil_) stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(DrawContext& context, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    if (!isVisible()) return;
    // Without a visible stencil the mask is empty: nothing passes, or everything when inverted.
    if (!stencil_ || !stencil_->isVisible()) {
        if (inverted_) Node::visit(context, parentToWorld, parentFlags);
        return;
    }
    AffineTransform world = parentToWorld.after(getNodeToParentTransform());
    // The stencil follows this node whatever changed since the last frame.
    uint32_t flags = parentFlags | FLAGS_TRANSFORM_DIRTY | FLAGS_LINEAR_DIRTY;

    float groupZ = context.globalZFor(getGlobalZOrder());
    float savedGroupZ = context.clipGlobalZ;
    context.stencilBegin(groupZ, inverted_, alphaThreshold_);
    ++context.clipDepth;
    context.clipGlobalZ = groupZ;

    stencil_->visit(context, world, flags);
    context.stencilContentBegin(groupZ);
    Node::visit(context, parentToWorld, parentFlags);

    --context.clipDepth;
    context.clipGlobalZ = savedGroupZ;
    context.stencilEnd(groupZ);
}

}  // namespace engine
