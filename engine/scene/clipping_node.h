// Draws its children only where its stencil node is drawn (or only where it is not, inverted). The
// stencil is not a child: it is drawn in the clipping node's space into the stencil mask.
#pragma once

#include "engine/scene/node.h"

namespace engine {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }
    // Stencil pixels count where their alpha is above the threshold; 1 (the default) takes the
    // stencil's quads whole.
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    void visit(DrawContext& context, const AffineTransform& parentToWorld, uint32_t parentFlags) override;
    const char* typeName() const override { return "ClippingNode"; }

private:
    Node* stencil_ = nullptr;
    bool inverted_ = false;
    float alphaThreshold_ = 1;

protected:
    ClippingNode() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
