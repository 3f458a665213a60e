#pragma once

#include <vector>

#include "scene/Node.h"

namespace engine {

// Draws primitives. The stand-in records them in order; clear() forgets them.
class DrawNode : public Node {
public:
    enum class Kind { Dot, Segment, Polygon };
    struct Primitive {
        Kind kind = Kind::Dot;
        std::vector<Vec2> points;  // dot: centre; segment: two ends; polygon: the corners
        float radius = 0;          // dot radius, segment half-width
        Color4F fill;
        float borderWidth = 0;
        Color4F border;
    };

    static DrawNode* create();

    void drawDot(const Vec2& centre, float radius, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawPolygon(const std::vector<Vec2>& corners, const Color4F& fill, float borderWidth,
                     const Color4F& border);
    // A filled rectangle from one corner to the opposite one.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void clear() { primitives_.clear(); }

    const std::vector<Primitive>& getPrimitives() const { return primitives_; }

private:
    std::vector<Primitive> primitives_;
};

}  // namespace engine
