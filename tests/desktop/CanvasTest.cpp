#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Canvas.h"
#include "DisplayList.h"
#include "Host.h"
#include "Window.h"

using desktop::Canvas;
using desktop::Image;
using desktop::Rgba;
using engine::AffineTransform;

namespace {

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

AffineTransform at(float x, float y) {
    return AffineTransform::translation(x, y);
}

// Local space with y up over a canvas `height` pixels high, as the renderer hands it over.
AffineTransform upright(float height) {
    AffineTransform t;
    t.d = -1;
    t.ty = height;
    return t;
}

// The pixels of `canvas` as one character each: '.' background, 'r', 'g', 'b', '?' other.
std::string picture(const Canvas& canvas) {
    std::string out;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgba c = canvas.image().at(x, y);
            out += c == kBlack ? '.' : c == kRed ? 'r' : c == kGreen ? 'g' : c == kBlue ? 'b' : '?';
        }
        out += '\n';
    }
    return out;
}

}  // namespace

TEST(CanvasTest, RectanglesCoverThePixelsWhoseCentresTheyHoldUnderAnyTransform) {
    Canvas canvas(8, 8);
    canvas.clear(kBlack);
    canvas.fillRect(at(1, 2), 3, 2, kRed);
    // A 2 × 2 square turned a quarter: the same pixels as the square itself.
    AffineTransform turned;
    turned.a = 0, turned.b = 1, turned.c = -1, turned.d = 0, turned.tx = 8, turned.ty = 5;
    canvas.fillRect(turned, 2, 2, kGreen);
    EXPECT_EQ(picture(canvas),
              "........\n"
              "........\n"
              ".rrr....\n"
              ".rrr....\n"
              "........\n"
              "......gg\n"
              "......gg\n"
              "........\n");

    // Half a pixel off the grid covers nothing more; collapsed or empty rectangles cover nothing.
    canvas.clear(kBlack);
    canvas.fillRect(at(0.4f, 0.4f), 1, 1, kBlue);
    AffineTransform flat;
    flat.d = 0;
    canvas.fillRect(flat, 8, 8, kRed);
    canvas.fillRect(at(0, 0), 0, 8, kRed);
    const std::string drawn = picture(canvas);
    EXPECT_EQ(drawn.substr(0, 9), "b.......\n");
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 'b'), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 'r'), 0);
}

TEST(CanvasTest, OutlinesAndPolygonsAndTranslucency) {
    Canvas canvas(6, 6);
    canvas.clear(kBlack);
    canvas.strokeRect(at(0, 0), 6, 6, 1, kGreen);
    canvas.fillPolygon(at(0, 0), {{1, 1}, {5, 1}, {1, 5}}, kRed);  // a triangle
    EXPECT_EQ(picture(canvas),
              "gggggg\n"
              "grrr.g\n"
              "grr..g\n"
              "gr...g\n"
              "g....g\n"
              "gggggg\n");
    canvas.clear(kBlack);
    canvas.fillRect(at(0, 0), 6, 6, Rgba{255, 255, 255, 128});
    const Rgba half = canvas.image().at(3, 3);
    EXPECT_EQ(half.r, 128);
    EXPECT_EQ(half.a, 255);  // the window is opaque
}

TEST(CanvasTest, PicturesAreSampledFromTheirPartAndTinted) {
    // Four quadrants: red, green / blue, transparent.
    Image quad(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            quad.set(x, y,
                     y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : Rgba{255, 255, 255, 0}));
    Canvas canvas(4, 4);
    canvas.clear(kBlack);
    // The green quadrant stretched over the whole canvas never takes colour from its neighbours.
    canvas.drawImage(upright(4), 4, 4, quad, 2, 0, 2, 2, Rgba{255, 255, 255, 255});
    EXPECT_EQ(picture(canvas), "gggg\ngggg\ngggg\ngggg\n");
    // Whole, with local y up: the picture's top row lands on the canvas's top row.
    canvas.clear(kBlack);
    canvas.drawImage(upright(4), 4, 4, quad, Rgba{255, 255, 255, 255});
    EXPECT_EQ(picture(canvas), "rrgg\nrrgg\nbb..\nbb..\n");
    // Tint and opacity multiply.
    canvas.clear(kBlack);
    canvas.drawImage(upright(4), 4, 4, quad, 0, 0, 2, 2, Rgba{255, 128, 128, 128});
    EXPECT_EQ(canvas.image().at(1, 1), (Rgba{128, 0, 0, 255}));
}

TEST(CanvasTest, MasksClipInsideOrOutsideAndNest) {
    Canvas canvas(6, 1);
    auto masked = [&](bool inverted) {
        canvas.clear(kBlack);
        canvas.beginMask();
        canvas.fillRect(at(2, 0), 2, 1, kBlack);  // the colour of a mask shape does not count
        canvas.applyMask(inverted);
        canvas.fillRect(at(0, 0), 6, 1, kRed);
        canvas.endMask();
        canvas.fillRect(at(5, 0), 1, 1, kBlue);  // after the mask: unclipped
        return picture(canvas);
    };
    EXPECT_EQ(masked(false), "..rr.b\n");
    EXPECT_EQ(masked(true), "rr..rb\n");  // the guide's hole

    // An inner mask clips within the outer one; a mask begun while shaping one only adds to it.
    canvas.clear(kBlack);
    canvas.beginMask();
    canvas.fillRect(at(0, 0), 4, 1, kBlack);
    canvas.beginMask();
    canvas.fillRect(at(4, 0), 1, 1, kBlack);
    canvas.applyMask(false);
    canvas.endMask();
    canvas.applyMask(false);
    canvas.beginMask();
    canvas.fillRect(at(1, 0), 1, 1, kBlack);
    canvas.applyMask(true);
    canvas.fillRect(at(0, 0), 6, 1, kGreen);
    canvas.endMask();
    canvas.endMask();
    EXPECT_EQ(picture(canvas), "g.ggg.\n");
    EXPECT_EQ(canvas.maskDepth(), 0u);

    // A picture shapes a mask where its alpha passes the threshold, or all over at 1.
    Image dots(2, 1);
    dots.set(0, 0, Rgba{255, 255, 255, 255});
    dots.set(1, 0, Rgba{255, 255, 255, 0});
    for (float threshold : {0.5f, 1.0f}) {
        canvas.clear(kBlack);
        canvas.beginMask(threshold);
        canvas.drawImage(at(0, 0), 2, 1, dots, Rgba{255, 255, 255, 255});
        canvas.applyMask(false);
        canvas.fillRect(at(0, 0), 6, 1, kRed);
        canvas.endMask();
        EXPECT_EQ(picture(canvas), threshold < 1 ? "r.....\n" : "rr....\n");
    }
}

TEST(PlacementTest, TheDesignAreaFitsTheWindowCentredAndMapsTheMouseBack) {
    const engine::Size design(640, 960);
    struct Case {
        int pixelW, pixelH, unitW, unitH;
        float scale, left, top;
    };
    const Case cases[] = {
        {640, 960, 640, 960, 1, 0, 0},      // the default window
        {480, 720, 480, 720, 0.75f, 0, 0},  // scaled to fit a smaller display
        {1000, 960, 1000, 960, 1, 180, 0},  // wider: bars left and right
        {640, 1136, 640, 1136, 1, 0, 88},   // taller: bars above and below
        {1280, 1920, 640, 960, 2, 0, 0},    // a high-density screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixelW) + "x" + std::to_string(c.pixelH));
        const desktop::Placement p =
            desktop::Placement::fit(design, c.pixelW, c.pixelH, c.unitW, c.unitH);
        EXPECT_FLOAT_EQ(p.scale, c.scale);
        EXPECT_FLOAT_EQ(p.left, c.left);
        EXPECT_FLOAT_EQ(p.top, c.top);
        // The top-left corner of the design area is (0, 960) in points; its centre maps back.
        const float unitsPerPixel = float(c.unitW) / float(c.pixelW);
        const engine::Vec2 corner =
            p.toDesign(int(c.left * unitsPerPixel), int(c.top * unitsPerPixel));
        EXPECT_NEAR(corner.x, 0, 1.5f);
        EXPECT_NEAR(corner.y, 960, 1.5f);
        const engine::Vec2 centre = p.toDesign(c.unitW / 2, c.unitH / 2);
        EXPECT_NEAR(centre.x, 320, 1.5f);
        EXPECT_NEAR(centre.y, 480, 1.5f);
        int x, y, w, h;
        p.toWindow(engine::Rect(0, 0, 640, 960), x, y, w, h);
        EXPECT_EQ(w, int(std::lround(640 * c.scale * unitsPerPixel)));
        EXPECT_EQ(x, int(std::lround(c.left * unitsPerPixel)));
    }
}

// A frame that changed in a few steps is drawn again only where they lie: the scissor keeps
// every other pixel as it was, and the changed area holds the old and the new place of a step.
TEST(CanvasTest, AScissorKeepsThePixelsOutsideItAndTheChangedAreaHoldsBothPlaces) {
    desktop::Canvas canvas(40, 40);
    canvas.clear(kRed);
    canvas.setScissor(10, 10, 20, 20);
    canvas.clear(kBlack);
    canvas.fillRect(engine::AffineTransform(), 40, 40, kGreen);
    canvas.clearScissor();
    EXPECT_EQ(canvas.image().at(15, 15), kGreen);
    for (const auto& [x, y] : {std::pair{5, 5}, {25, 15}, {15, 25}, {39, 39}})
        EXPECT_EQ(canvas.image().at(x, y), kRed) << x << "," << y;

    desktop::DrawOp box;
    box.width = box.height = 10;
    box.colour = kBlue;
    desktop::DisplayList before(3, box), after(3, box);
    after[1].transform = engine::AffineTransform::translation(100, 50);
    before[1].transform = engine::AffineTransform::translation(20, 30);
    engine::Rect area;
    ASSERT_TRUE(desktop::changedArea(before, after, area));
    EXPECT_EQ(area.origin.x, 20);
    EXPECT_EQ(area.origin.y, 30);
    EXPECT_EQ(area.getMaxX(), 110);
    EXPECT_EQ(area.getMaxY(), 60);
    EXPECT_FALSE(desktop::changedArea(before, before, area));  // nothing changed
    after.pop_back();
    EXPECT_FALSE(desktop::changedArea(before, after, area));  // a step came or went: all of it
    desktop::DisplayList masked(2, desktop::DrawOp{}), unmasked(2, desktop::DrawOp{});
    masked[0].kind = desktop::DrawOp::Kind::BeginMask;
    masked[0].value = 0.5f;
    unmasked[0].kind = desktop::DrawOp::Kind::BeginMask;
    EXPECT_FALSE(desktop::changedArea(masked, unmasked, area));
}
