/*
 * Does the distance and affine-transform arithmetic that nodes use to move points and rectangles
 * between coordinate spaces.
 */
#include "scene/Geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Vec2::distance(const Vec2& o) const {
    return std::hypot(x - o.x, y - o.y);
}

AffineTransform AffineTransform::translation(float x, float y) {
    AffineTransform t;
    t.tx = x;
    t.ty = y;
    return t;
}

// Order matters: scaling by 2 after a translation by 10 gives tx = 20, while translating after
// scaling leaves tx = 10.
AffineTransform AffineTransform::concat(const AffineTransform& first) const {
    AffineTransform r;
    r.a = a * first.a + c * first.b;
    r.b = b * first.a + d * first.b;
    r.c = a * first.c + c * first.d;
    r.d = b * first.c + d * first.d;
    r.tx = a * first.tx + c * first.ty + tx;
    r.ty = b * first.tx + d * first.ty + ty;
    return r;
}

AffineTransform AffineTransform::inverse() const {
    // Worked out in double to lose less precision when the products nearly cancel. For scale 2 and
    // tx 10, det is 4, the inverse scale 0.5 and the inverse tx -5, so 10 maps back to 0.
    const double det = double(a) * d - double(b) * c;
    if (det == 0 || !std::isfinite(det)) return identity();
    AffineTransform r;
    r.a = float(d / det);
    r.b = float(-b / det);
    r.c = float(-c / det);
    r.d = float(a / det);
    r.tx = float((double(c) * ty - double(d) * tx) / det);
    r.ty = float((double(b) * tx - double(a) * ty) / det);
    return r;
}

// All four corners are needed because rotation can make any of them the extreme one: a 10 x 4
// rectangle at the origin turned 90 degrees counterclockwise becomes x -4..0, y 0..10.
Rect AffineTransform::apply(const Rect& r) const {
    const Vec2 corners[4] = {
        apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
        apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace engine
