#pragma once

#include <cstdint>
#include <vector>

#include "Image.h"
#include "scene/Geometry.h"

namespace desktop {

// A software rasteriser over one picture: filled rectangles and polygons, pictures under any
// affine transform (bilinear), and masks for clipping. Pixel space has its origin at the top-left
// corner with y pointing down; the transforms given take a shape's local space (y up, origin at
// its lower-left corner) into it.
//
// Masks: beginMask() starts a mask; what is drawn until applyMask() shapes it instead of painting
// (a picture counts where its alpha is above the threshold, or all over with a threshold of 1);
// applyMask() (inverted: everywhere except the shape) then clips everything drawn until
// endMask(). Masks nest: an inner one clips within the outer.
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height) { resize(width, height); }
    void resize(int width, int height);
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const Image& image() const { return image_; }

    void clear(Rgba colour);
    // Limits every drawing (clear() too) to the pixels x0 .. x1 - 1 of the rows y0 .. y1 - 1,
    // so that only a changed part of a picture is drawn again; clearScissor() lifts it.
    void setScissor(int x0, int y0, int x1, int y1);
    void clearScissor() { setScissor(0, 0, width(), height()); }
    // The rectangle (0, 0)-(w, h) of local space.
    void fillRect(const engine::AffineTransform& toCanvas, float w, float h, Rgba colour);
    // A rectangle's outline, `thickness` pixels wide inside its edges.
    void strokeRect(const engine::AffineTransform& toCanvas, float w, float h, float thickness,
                    Rgba colour);
    // A polygon in local space (even-odd rule).
    void fillPolygon(const engine::AffineTransform& toCanvas,
                     const std::vector<engine::Vec2>& points, Rgba colour);
    // The part (sx, sy, sw, sh) of `picture` (pixels from its top-left) over the local rectangle
    // (0, 0)-(w, h), each texel multiplied by `modulate`.
    void drawImage(const engine::AffineTransform& toCanvas, float w, float h, const Image& picture,
                   float sx, float sy, float sw, float sh, Rgba modulate);
    void drawImage(const engine::AffineTransform& toCanvas, float w, float h, const Image& picture,
                   Rgba modulate) {
        drawImage(toCanvas, w, h, picture, 0, 0, float(picture.width), float(picture.height),
                  modulate);
    }

    void beginMask(float alphaThreshold = 1.0f);
    void applyMask(bool inverted);
    void endMask();
    // Masks still open (a drawing that forgot one is closed by clear()).
    size_t maskDepth() const { return depth_; }

private:
    struct Mask {
        std::vector<uint8_t> cover;
        bool building = true;
        float threshold = 1;
    };
    struct Span {
        int y, x0, x1;  // pixels x0 .. x1 - 1 of row y
    };

    // Pixels of the rectangle's rows, each with the local point of its first pixel's centre.
    template <class PixelFn>
    void scanQuad(const engine::AffineTransform& toCanvas, float w, float h, PixelFn pixel);
    void paint(int x, int y, Rgba colour, uint32_t alpha);
    Mask* building();
    const uint8_t* clipCover() const;

    Image image_;
    int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;  // the scissor
    std::vector<Mask> masks_;  // kept for reuse; the first depth_ are open
    size_t depth_ = 0;
    int ignoredMasks_ = 0;  // begun inside a mask being built: they only add to its shape
};

}  // namespace desktop
