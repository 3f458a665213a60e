#pragma once

#include <vector>

#include "Canvas.h"
#include "Image.h"
#include "scene/Geometry.h"

namespace desktop {

// One drawing step of a frame, in world space (design points, y up). A frame is recorded as a
// list of these and painted from it, so that two frames can be compared before any pixel is
// touched: a host whose list did not change has nothing to draw.
struct DrawOp {
    enum class Kind : uint8_t { Fill, Stroke, Polygon, Picture, BeginMask, ApplyMask, EndMask };
    Kind kind = Kind::Fill;
    engine::AffineTransform transform;     // local space (origin at the lower-left corner) to world
    float width = 0, height = 0;           // the local rectangle
    const Image* image = nullptr;          // Picture: the texture (owned by Assets)
    float sx = 0, sy = 0, sw = 0, sh = 0;  // Picture: its part, pixels from the top-left
    Rgba colour;
    float value = 0;                   // Stroke: thickness in pixels; BeginMask: alpha threshold
    bool inverted = false;             // ApplyMask
    std::vector<engine::Vec2> points;  // Polygon, in local space

    bool operator==(const DrawOp& o) const;
    bool operator!=(const DrawOp& o) const { return !(*this == o); }
};

using DisplayList = std::vector<DrawOp>;

// Paints `list` on `canvas`, whose pixels cover the design area `designWidth` × `designHeight`
// scaled by `scale`, after clearing it to `background`.
void paint(const DisplayList& list, Canvas& canvas, float designHeight, float scale,
           Rgba background);

}  // namespace desktop
