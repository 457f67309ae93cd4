// LineNode: every segment becomes one quad around the world-space line, `lineWidth` wide.
#include "engine/scene/line_node.h"

#include <cmath>

#include "engine/render/command_list.h"

namespace engine {

// Collects coloured segments in node space and turns them into quads at each draw. Circles and
// boxes are broken into segments as they are added, so draw knows only one shape. The segments
// stay until clear, and the width is read at draw time, so it applies to all of them.
LineNode* LineNode::create() { return createWithInit<LineNode>(); }

void LineNode::addSegment(const Vec2& from, const Vec2& to, const Color4B& color) {
    segments_.push_back({from, to, color});
}

void LineNode::addCircle(const Vec2& centre, float radius, const Color4B& color, int points) {
    if (points < 3 || radius <= 0) return;
    const float step = 6.2831853f / static_cast<float>(points);
    Vec2 previous = centre + Vec2(radius, 0);
    // Ends at i == points, a full turn, which closes the polygon: 4 points of radius 10 give (10,
    // 0), (0, 10), (-10, 0), (0, -10) and back to about (10, 0).
    for (int i = 1; i <= points; ++i) {
        float a = step * static_cast<float>(i);
        Vec2 next = centre + Vec2(radius * std::cos(a), radius * std::sin(a));
        addSegment(previous, next, color);
        previous = next;
    }
}

void LineNode::addRect(const Rect& rect, const Color4B& color) {
    Vec2 bl(rect.getMinX(), rect.getMinY()), br(rect.getMaxX(), rect.getMinY());
    Vec2 tl(rect.getMinX(), rect.getMaxY()), tr(rect.getMaxX(), rect.getMaxY());
    addSegment(bl, br, color);
    addSegment(br, tr, color);
    addSegment(tr, tl, color);
    addSegment(tl, bl, color);
}

void LineNode::draw(DrawContext& context, const AffineTransform& nodeToWorld) {
    const float half = lineWidth_ / 2;
    const uint8_t opacity = drawOpacity();
    for (const Segment& segment : segments_) {
        Vec2 a = nodeToWorld.apply(segment.from);
        Vec2 b = nodeToWorld.apply(segment.to);
        Vec2 d = b - a;
        float length = d.length();
        // A segment of no length has no direction, and the division below would be by zero.
        if (length <= 0) continue;
        // Sideways by half the width, and lengthened by as much so that joints close.
        Vec2 along = d * (half / length);
        Vec2 side(-along.y, along.x);
        // From (0, 0) to (10, 0) at width 2, the ends become (-1, 0) and (11, 0), and side is (0,
        // 1).
        a = a - along;
        b = b + along;
        render::QuadCommand& quad = context.list.addQuad(context.globalZFor(getGlobalZOrder()));
        quad.texture = nullptr;
        const Vec2 corners[4] = {a - side, b - side, a + side, b + side};
        // Rounded to nearest: 128 under opacity 128 gives 64. Only the opacity is taken from the
        // node; its colour does not tint the lines.
        uint8_t alpha = static_cast<uint8_t>((unsigned(segment.color.a) * opacity + 127) / 255);
        for (int i = 0; i < 4; ++i) {
            render::Vertex& v = quad.v[i];
            v.x = corners[i].x;
            v.y = corners[i].y;
            v.r = segment.color.r;
            v.g = segment.color.g;
            v.b = segment.color.b;
            v.a = alpha;
            v.u = v.v = 0;
        }
    }
}

}  // namespace engine
