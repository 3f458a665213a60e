/*
 * Compares recorded drawing steps and replays a list of them on a canvas. The host uses the
 * comparison to decide whether a frame needs painting at all; paint() then clears the canvas,
 * turns world coordinates into pixels and hands the steps over in list order. That order matters:
 * later steps cover earlier ones, and the mask steps change what the steps between them do.
 */
#include "DisplayList.h"

namespace desktop {

namespace {

// Exact float comparison is enough: an unmoved node yields the same numbers again, and the
// smallest change should count as a new picture.
bool sameTransform(const engine::AffineTransform& x, const engine::AffineTransform& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

}  // namespace

bool DrawOp::operator==(const DrawOp& o) const {
    return kind == o.kind && sameTransform(transform, o.transform) && width == o.width &&
           height == o.height && image == o.image && sx == o.sx && sy == o.sy && sw == o.sw &&
           sh == o.sh && colour == o.colour && value == o.value && inverted == o.inverted &&
           points == o.points;
}

void paint(const DisplayList& list, Canvas& canvas, float designHeight, float scale,
           Rgba background) {
    canvas.clear(background);
    // World (y up) to pixels (y down from the top).
    engine::AffineTransform toPixels;
    toPixels.a = scale;
    toPixels.d = -scale;
    // With a height of 640 and a scale of 2, world y 0 lands on row 1280 (the bottom edge) and y
    // 640 on row 0.
    toPixels.ty = designHeight * scale;
    for (const DrawOp& op : list) {
        const engine::AffineTransform t = toPixels.concat(op.transform);
        switch (op.kind) {
            case DrawOp::Kind::Fill:
                canvas.fillRect(t, op.width, op.height, op.colour);
                break;
            case DrawOp::Kind::Stroke:
                canvas.strokeRect(t, op.width, op.height, op.value, op.colour);
                break;
            case DrawOp::Kind::Polygon:
                canvas.fillPolygon(t, op.points, op.colour);
                break;
            case DrawOp::Kind::Picture:
                // The step holds a bare pointer, so the image must live until painting is over.
                if (op.image)
                    canvas.drawImage(t, op.width, op.height, *op.image, op.sx, op.sy, op.sw, op.sh,
                                     op.colour);
                break;
            case DrawOp::Kind::BeginMask:
                canvas.beginMask(op.value);
                break;
            case DrawOp::Kind::ApplyMask:
                canvas.applyMask(op.inverted);
                break;
            case DrawOp::Kind::EndMask:
                canvas.endMask();
                break;
        }
    }
}

}  // namespace desktop
