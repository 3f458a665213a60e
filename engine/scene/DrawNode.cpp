/*
 * Turns each draw call into one record at the end of a list, so list order is drawing order.
 * Colours, sizes and points are stored as given, without range checks.
 */
#include "scene/DrawNode.h"

namespace engine {

DrawNode* DrawNode::create() {
    return createAutoreleased<DrawNode>();
}

void DrawNode::drawDot(const Vec2& centre, float radius, const Color4F& color) {
    Primitive p;
    p.kind = Kind::Dot;
    p.points = {centre};
    p.radius = radius;
    p.fill = color;
    primitives_.push_back(std::move(p));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Primitive p;
    p.kind = Kind::Segment;
    p.points = {from, to};
    p.radius = radius;
    p.fill = color;
    primitives_.push_back(std::move(p));
}

void DrawNode::drawPolygon(const std::vector<Vec2>& corners, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
    // A polygon without corners would leave a record with nothing to draw, so none is made.
    if (corners.empty()) return;
    Primitive p;
    p.kind = Kind::Polygon;
    p.points = corners;
    p.fill = fill;
    p.borderWidth = borderWidth;
    p.border = border;
    primitives_.push_back(std::move(p));
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Corners go round the outline, not across it: (0,0) to (10,5) gives (0,0), (10,0), (10,5),
    // (0,5). Border width 0 leaves only the fill.
    drawPolygon({origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)},
                color, 0, color);
}

}  // namespace engine
