// A node that draws thin straight lines: segments, circles and boxes given in its own space, each
// drawn as an untextured quad of a fixed width in world points (scaling the node does not thicken
// them). For debugging overlays.
#pragma once

#include <vector>

#include "engine/base/color.h"
#include "engine/scene/node.h"

namespace engine {

class LineNode : public Node {
public:
    static LineNode* create();

    // Keeps the storage, so that refilling every frame allocates nothing once warm.
    void clear() { segments_.clear(); }
    void addSegment(const Vec2& from, const Vec2& to, const Color4B& color);
    // A closed polygon through `points` regular corners on the circle.
    void addCircle(const Vec2& centre, float radius, const Color4B& color, int points = 32);
    void addRect(const Rect& rect, const Color4B& color);
    size_t segmentCount() const { return segments_.size(); }

    void setLineWidth(float width) { lineWidth_ = width; }
    float getLineWidth() const { return lineWidth_; }

    void draw(DrawContext& context, const AffineTransform& nodeToWorld) override;
    const char* typeName() const override { return "LineNode"; }

private:
    struct Segment {
        Vec2 from, to;
        Color4B color;
    };
    std::vector<Segment> segments_;
    float lineWidth_ = 2;
};

}  // namespace engine
