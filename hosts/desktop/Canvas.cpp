/*
 * Paints shapes and pictures into one RGBA image by asking which point of a shape's local space
 * lands on each pixel centre. Rectangles and pictures go through scanQuad(), which inverts the
 * transform, solves each row for the columns inside and hands pixel and local point to a callback;
 * polygons intersect their edges with the rows instead. Both end either in the cover of the mask
 * being built or in paint(), which blends under the innermost open mask. The scissor bounds both
 * walks. Masks form a stack, so beginMask(), applyMask() and endMask() must come in that order.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace desktop {

using engine::AffineTransform;
using engine::Vec2;

namespace {

// Pixel columns whose centres c + 0.5 satisfy lo <= k * (c + 0.5) + base < hi.
bool solveRange(float k, float base, float lo, float hi, float& from, float& to) {
    // Below this slope the coordinate counts as constant along the row, so base alone decides and
    // the range is empty or wider than any canvas. Dividing by a k of zero would give infinities
    // or NaN.
    constexpr float kFlat = 1e-7f;
    if (std::fabs(k) < kFlat) {
        if (base < lo || base >= hi) return false;
        from = -1e30f;
        to = 1e30f;
        return true;
    }
    float a = (lo - base) / k, b = (hi - base) / k;
    // A negative k reverses the bounds. With k = -1, base = 10, lo = 0, hi = 4 the quotients 10
    // and 6 become 6 and 10, which is 5.5 to 9.5 in columns: pixels 6 to 9.
    if (a > b) std::swap(a, b);
    from = a - 0.5f;
    to = b - 0.5f;
    return true;
}

uint8_t mul255(uint32_t a, uint32_t b) {
    // Adding 127 rounds to the nearest step, and a factor of 255 returns the other one unchanged.
    // 128 * 128 gives (16384 + 127) / 255 = 64.
    return uint8_t((a * b + 127) / 255);
}

}  // namespace

void Canvas::resize(int width, int height) {
    // An unchanged size keeps the pixels, which a partial redraw under a scissor relies on. A new
    // size starts black, with the scissor lifted and the masks dropped, as their covers are
    // indexed by the old width.
    if (width == image_.width && height == image_.height) return;
    image_ = Image(std::max(width, 0), std::max(height, 0), Rgba{0, 0, 0, 255});
    clearScissor();
    masks_.clear();
    depth_ = 0;
    ignoredMasks_ = 0;
}

void Canvas::setScissor(int x0, int y0, int x1, int y1) {
    // The far ends are clamped from the near ones, so a rectangle outside the canvas becomes empty
    // instead of reversed: on a width of 100, 120 to 150 turns into 100 to 100.
    clipX0_ = std::clamp(x0, 0, width());
    clipY0_ = std::clamp(y0, 0, height());
    clipX1_ = std::clamp(x1, clipX0_, width());
    clipY1_ = std::clamp(y1, clipY0_, height());
}

void Canvas::clear(Rgba colour) {
    colour.a = 255;  // the window has nothing behind it
    for (int y = clipY0_; y < clipY1_; ++y) {
        uint8_t* p = &image_.pixels[(size_t(y) * size_t(image_.width) + size_t(clipX0_)) * 4];
        for (int x = clipX0_; x < clipX1_; ++x, p += 4) {
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = 255;
        }
    }
    // Closing the masks here keeps one left open from clipping the next frame; their buffers stay
    // for beginMask() to reuse.
    depth_ = 0;
    ignoredMasks_ = 0;
}

template <class PixelFn>
void Canvas::scanQuad(const AffineTransform& toCanvas, float w, float h, PixelFn pixel) {
    // Written as a negated comparison so that a NaN size is turned away too.
    if (!(w > 0) || !(h > 0) || image_.empty()) return;
    const float det = toCanvas.a * toCanvas.d - toCanvas.b * toCanvas.c;
    if (!(std::fabs(det) > 1e-12f)) return;  // collapsed to a line: covers no pixel centre
    const AffineTransform inv = toCanvas.inverse();
    const engine::Rect bounds = toCanvas.apply(engine::Rect(0, 0, w, h));
    const int y0 = std::max(clipY0_, int(std::floor(bounds.getMinY())));
    const int y1 = std::min(clipY1_, int(std::ceil(bounds.getMaxY())) + 1);
    const int xMin = std::max(clipX0_, int(std::floor(bounds.getMinX())));
    const int xMax = std::min(clipX1_, int(std::ceil(bounds.getMaxX())) + 1);
    for (int y = y0; y < y1; ++y) {
        const float py = float(y) + 0.5f;
        // Along a row only px changes, so u and v are linear in it and the columns inside the
        // rectangle are the overlap of two intervals, one per coordinate.
        const float baseU = inv.c * py + inv.tx;
        const float baseV = inv.d * py + inv.ty;
        float uFrom, uTo, vFrom, vTo;
        if (!solveRange(inv.a, baseU, 0, w, uFrom, uTo)) continue;
        if (!solveRange(inv.b, baseV, 0, h, vFrom, vTo)) continue;
        const float from = std::max(uFrom, vFrom), to = std::min(uTo, vTo);
        // Rounding both ends up gives the first column inside and the first one past the end: 2.5
        // to 5.5 paints columns 3, 4 and 5.
        int x0 = std::max(xMin, int(std::ceil(from)));
        int x1 = std::min(xMax, int(std::ceil(to)));
        for (int x = x0; x < x1; ++x) {
            const float px = float(x) + 0.5f;
            float u = inv.a * px + baseU, v = inv.b * px + baseV;
            // The solved range is exact up to rounding; keep samples on the rectangle.
            if (u < 0 || v < 0 || u > w || v > h) continue;
            pixel(x, y, u, v);
        }
    }
}

Canvas::Mask* Canvas::building() {
    // Only the innermost mask can be under construction, because beginMask() does not stack
    // another on top of one.
    if (depth_ == 0 || !masks_[depth_ - 1].building) return nullptr;
    return &masks_[depth_ - 1];
}

const uint8_t* Canvas::clipCover() const {
    // The innermost cover is enough: applyMask() has already multiplied the outer one into it.
    return depth_ == 0 ? nullptr : masks_[depth_ - 1].cover.data();
}

// Expects x and y inside the image, which the scans ensure by their clipping. Opacity comes from
// `alpha` alone; colour.a is not read, so callers pass it on themselves.
void Canvas::paint(int x, int y, Rgba colour, uint32_t alpha) {
    const size_t index = size_t(y) * size_t(image_.width) + size_t(x);
    if (const uint8_t* cover = clipCover()) alpha = mul255(alpha, cover[index]);
    if (alpha == 0) return;
    uint8_t* p = &image_.pixels[index * 4];
    if (alpha == 255) {
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    } else {
        // 200 over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150. The stored alpha is
        // left alone and stays at the 255 that clear() wrote.
        const uint32_t keep = 255 - alpha;
        p[0] = uint8_t((colour.r * alpha + p[0] * keep + 127) / 255);
        p[1] = uint8_t((colour.g * alpha + p[1] * keep + 127) / 255);
        p[2] = uint8_t((colour.b * alpha + p[2] * keep + 127) / 255);
    }
}

void Canvas::fillRect(const AffineTransform& toCanvas, float w, float h, Rgba colour) {
    // The mask test comes before the alpha test, so a fully transparent fill still shapes a mask.
    if (Mask* mask = building()) {
        uint8_t* cover = mask->cover.data();
        const int width = image_.width;
        scanQuad(toCanvas, w, h,
                 [&](int x, int y, float, float) { cover[size_t(y) * size_t(width) + x] = 255; });
        return;
    }
    if (colour.a == 0) return;
    scanQuad(toCanvas, w, h, [&](int x, int y, float, float) { paint(x, y, colour, colour.a); });
}

void Canvas::strokeRect(const AffineTransform& toCanvas, float w, float h, float thickness,
                        Rgba colour) {
    // The thickness is in pixels: measure the local units one pixel spans along each axis.
    const float unitX = std::hypot(toCanvas.a, toCanvas.b);
    const float unitY = std::hypot(toCanvas.c, toCanvas.d);
    if (!(unitX > 0) || !(unitY > 0)) return;
    // At a scale of 2 a thickness of 3 pixels is 1.5 local units. The cap at half a side keeps the
    // strips of a thin rectangle from overlapping.
    const float tx = std::min(w / 2, thickness / unitX), ty = std::min(h / 2, thickness / unitY);
    auto part = [&](float x, float y, float pw, float ph) {
        fillRect(toCanvas.concat(AffineTransform::translation(x, y)), pw, ph, colour);
    };
    part(0, 0, w, ty);
    part(0, h - ty, w, ty);
    // The side strips stop short of the corners, which the first two strips have covered; a
    // translucent colour would otherwise blend there twice.
    part(0, ty, tx, h - 2 * ty);
    part(w - tx, ty, tx, h - 2 * ty);
}

void Canvas::fillPolygon(const AffineTransform& toCanvas, const std::vector<Vec2>& points,
                         Rgba colour) {
    if (points.size() < 3 || image_.empty()) return;
    Mask* mask = building();
    if (!mask && colour.a == 0) return;
    std::vector<Vec2> corners;
    corners.reserve(points.size());
    float minY = 1e30f, maxY = -1e30f;
    for (const Vec2& p : points) {
        corners.push_back(toCanvas.apply(p));
        minY = std::min(minY, corners.back().y);
        maxY = std::max(maxY, corners.back().y);
    }
    const int y0 = std::max(clipY0_, int(std::floor(minY)));
    const int y1 = std::min(clipY1_, int(std::ceil(maxY)) + 1);
    std::vector<float> crossings;
    for (int y = y0; y < y1; ++y) {
        const float py = float(y) + 0.5f;
        crossings.clear();
        for (size_t i = 0; i < corners.size(); ++i) {
            const Vec2& a = corners[i];
            const Vec2& b = corners[(i + 1) % corners.size()];
            // An edge includes its end with the smaller y but not the other. A row through a
            // corner where the outline passes on thus gets one crossing, not two, and a horizontal
            // edge gets none, so the division below never sees equal heights.
            if ((a.y <= py && b.y > py) || (b.y <= py && a.y > py))
                crossings.push_back(a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings pair up as entry and exit; the gap between two pairs is outside.
        // Crossings at 2.5 and 6 fill columns 2 to 5.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int x0 = std::max(clipX0_, int(std::ceil(crossings[i] - 0.5f)));
            const int x1 = std::min(clipX1_, int(std::ceil(crossings[i + 1] - 0.5f)));
            for (int x = x0; x < x1; ++x) {
                if (mask)
                    mask->cover[size_t(y) * size_t(image_.width) + x] = 255;
                else
                    paint(x, y, colour, colour.a);
            }
        }
    }
}

void Canvas::drawImage(const AffineTransform& toCanvas, float w, float h, const Image& picture,
                       float sx, float sy, float sw, float sh, Rgba modulate) {
    if (picture.empty() || !(sw > 0) || !(sh > 0)) return;
    // The source rectangle, held inside the picture.
    const float left = std::clamp(sx, 0.0f, float(picture.width));
    const float top = std::clamp(sy, 0.0f, float(picture.height));
    const float right = std::clamp(sx + sw, left, float(picture.width));
    const float bottom = std::clamp(sy + sh, top, float(picture.height));
    if (!(right > left) || !(bottom > top)) return;
    const float scaleU = (right - left) / w, scaleV = (bottom - top) / h;
    const int maxX = picture.width - 1, maxY = picture.height - 1;
    const float edgeL = left + 0.5f, edgeR = right - 0.5f, edgeT = top + 0.5f,
                edgeB = bottom - 0.5f;
    // Bilinear, with the samples held within the source rectangle so neighbours never bleed in.
    auto sample = [&](float u, float v) {
        // Samples stay half a texel inside the part, then lose 0.5 so that whole numbers mean
        // texel centres: a part covering columns 8 to 15 yields 8 to 15. The std::max() keeps the
        // clamp's bounds in order for parts narrower than one texel.
        float tx = std::clamp(left + u * scaleU, edgeL, std::max(edgeL, edgeR)) - 0.5f;
        // Local v grows upwards while picture rows grow downwards, so v = h reads the top row.
        float ty = std::clamp(top + (h - v) * scaleV, edgeT, std::max(edgeT, edgeB)) - 0.5f;
        const int x0 = std::clamp(int(std::floor(tx)), 0, maxX);
        const int y0 = std::clamp(int(std::floor(ty)), 0, maxY);
        const int x1 = std::min(x0 + 1, maxX), y1 = std::min(y0 + 1, maxY);
        const uint32_t fx = uint32_t(std::clamp((tx - float(x0)) * 256.0f, 0.0f, 256.0f));
        const uint32_t fy = uint32_t(std::clamp((ty - float(y0)) * 256.0f, 0.0f, 256.0f));
        const uint8_t* p00 = &picture.pixels[(size_t(y0) * picture.width + x0) * 4];
        const uint8_t* p10 = &picture.pixels[(size_t(y0) * picture.width + x1) * 4];
        const uint8_t* p01 = &picture.pixels[(size_t(y1) * picture.width + x0) * 4];
        const uint8_t* p11 = &picture.pixels[(size_t(y1) * picture.width + x1) * 4];
        // A texel's own centre, and four opaque texels (most of a picture), need no division;
        // both give what the weighted sum below gives.
        if ((fx | fy) == 0) return p00[3] ? Rgba{p00[0], p00[1], p00[2], p00[3]} : Rgba{0, 0, 0, 0};
        if ((p00[3] & p10[3] & p01[3] & p11[3]) == 255) {
            // The four weights add up to 256 * 256 = 65536, so the shift by 16 restores the 0 to
            // 255 range, and 255 * 65536 still fits 32 bits.
            const uint32_t v00 = (256 - fx) * (256 - fy), v10 = fx * (256 - fy);
            const uint32_t v01 = (256 - fx) * fy, v11 = fx * fy;
            auto mix = [&](int c) {
                return uint8_t((p00[c] * v00 + p10[c] * v10 + p01[c] * v01 + p11[c] * v11) >> 16);
            };
            return Rgba{mix(0), mix(1), mix(2), 255};
        }
        uint32_t out[4];
        // Weighted by alpha so transparent texels lend no colour to the edge.
        uint32_t w00 = (256 - fx) * (256 - fy) * p00[3], w10 = fx * (256 - fy) * p10[3];
        uint32_t w01 = (256 - fx) * fy * p01[3], w11 = fx * fy * p11[3];
        // Half way between an opaque red texel and a transparent one only w00 = 128 * 256 * 255 is
        // left: alpha becomes 127 while red stays 255. A total of zero would divide by zero, hence
        // the test in the loop.
        const uint64_t total = uint64_t(w00) + w10 + w01 + w11;
        out[3] = uint32_t(total >> 16);
        for (int c = 0; c < 3; ++c)
            out[c] = total ? uint32_t((uint64_t(p00[c]) * w00 + uint64_t(p10[c]) * w10 +
                                       uint64_t(p01[c]) * w01 + uint64_t(p11[c]) * w11) /
                                      total)
                           : 0;
        return Rgba{uint8_t(out[0]), uint8_t(out[1]), uint8_t(out[2]),
                    uint8_t(std::min<uint32_t>(out[3], 255))};
    };
    if (Mask* mask = building()) {
        uint8_t* cover = mask->cover.data();
        const int width = image_.width;
        // A whole mask skips the sampling. Otherwise alpha must exceed the limit: a threshold of
        // 0.5 gives 127.5, so 128 counts and 127 does not.
        const bool whole = mask->threshold >= 1.0f;
        const float limit = mask->threshold * 255.0f;
        scanQuad(toCanvas, w, h, [&](int x, int y, float u, float v) {
            if (whole || float(sample(u, v).a) > limit) cover[size_t(y) * size_t(width) + x] = 255;
        });
        return;
    }
    if (modulate.a == 0) return;
    const bool tinted = modulate.r != 255 || modulate.g != 255 || modulate.b != 255;
    scanQuad(toCanvas, w, h, [&](int x, int y, float u, float v) {
        Rgba texel = sample(u, v);
        if (texel.a == 0) return;
        if (tinted) {
            texel.r = mul255(texel.r, modulate.r);
            texel.g = mul255(texel.g, modulate.g);
            texel.b = mul255(texel.b, modulate.b);
        }
        paint(x, y, texel, mul255(texel.a, modulate.a));
    });
}

void Canvas::beginMask(float alphaThreshold) {
    // A mask begun while another is being built is only counted, so that its applyMask() and
    // endMask() are not taken for the outer one's.
    if (building()) {
        ++ignoredMasks_;
        return;
    }
    // A level used before brings its buffer along, and assign() resets it to no cover. Growing the
    // vector may move the masks, so no Mask pointer may be held across this call.
    if (masks_.size() <= depth_) masks_.emplace_back();
    Mask& mask = masks_[depth_++];
    mask.cover.assign(size_t(image_.width) * size_t(image_.height), 0);
    mask.building = true;
    mask.threshold = alphaThreshold;
}

void Canvas::applyMask(bool inverted) {
    if (ignoredMasks_ > 0) return;  // the nested one is closed by its endMask()
    Mask* mask = building();
    if (!mask) return;
    mask->building = false;
    // The outer mask is finished by now, since nothing stacks on one being built. Multiplying it
    // in confines even an inverted inner mask to the outer shape.
    const uint8_t* outer = depth_ >= 2 ? masks_[depth_ - 2].cover.data() : nullptr;
    for (size_t i = 0; i < mask->cover.size(); ++i) {
        uint8_t c = inverted ? uint8_t(255 - mask->cover[i]) : mask->cover[i];
        mask->cover[i] = outer ? mul255(c, outer[i]) : c;
    }
}

void Canvas::endMask() {
    // Ignored masks were begun last, so they end first. A surplus call changes nothing.
    if (ignoredMasks_ > 0) {
        --ignoredMasks_;
        return;
    }
    if (depth_ > 0) --depth_;
}

}  // namespace desktop
