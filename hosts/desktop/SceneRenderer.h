#pragma once

#include <string>
#include <vector>

#include "Assets.h"
#include "DisplayList.h"
#include "scene/Geometry.h"

namespace engine {
class Node;
class Scene;
class Widget;
struct AffineTransform;
}  // namespace engine

namespace desktop {

// The common part of two rectangles (empty, of size 0, when they do not meet).
engine::Rect overlap(const engine::Rect& a, const engine::Rect& b);

// Records what the engine's node tree shows as a display list: pictures where the content has
// them, and for a missing picture a placeholder (a tinted box, its outline and the widget's name)
// so that every screen reads without art; texts in the Chinese-capable font; clipping panels and
// clipping nodes (inverted too) as masks; progress timers, loading bars, sliders and scroll
// positions; transitions as the blend between their two scenes. It reads the tree through the
// engine's public interface only and changes nothing in it.
class SceneRenderer {
public:
    explicit SceneRenderer(Assets& assets) : assets_(assets) {}

    // A text a widget shows (a label, a button's title, a text field's text or hint), where its
    // letters went in world space (design points), cut to the clipping panels above it.
    struct ShownText {
        const engine::Node* node = nullptr;
        engine::Rect box;
    };
    // What a recording also tells (the screen checks): the widgets' texts as they were placed,
    // and whether they are left out of the list, for the picture without them.
    struct TextCapture {
        std::vector<ShownText>* texts = nullptr;
        bool leaveOut = false;
    };

    // `pixelScale`: canvas pixels per design point, so that texts are rendered sharp.
    DisplayList record(engine::Scene* scene, float pixelScale) {
        return record(scene, pixelScale, TextCapture());
    }
    DisplayList record(engine::Scene* scene, float pixelScale, const TextCapture& capture);
    // One subtree placed by `parentWorld` (tests, previews).
    DisplayList recordNode(engine::Node* node, const engine::AffineTransform& parentWorld,
                           float pixelScale);

private:
    void visit(engine::Node* node, const engine::AffineTransform& parentWorld);
    void drawSelf(engine::Node* node, const engine::AffineTransform& world);
    // A widget kind's own drawing; false when `node` is not a widget.
    bool drawWidget(engine::Widget* widget, const engine::AffineTransform& world);
    void drawScrollBars(engine::Node* node, const engine::AffineTransform& world);

    // A new step over the local rectangle (0, 0)-(w, h).
    DrawOp& push(DrawOp::Kind kind, const engine::AffineTransform& t, float w, float h,
                 Rgba colour);
    void fill(const engine::AffineTransform& t, float w, float h, Rgba colour);
    // An outline `thickness` pixels wide.
    void stroke(const engine::AffineTransform& t, float w, float h, float thickness, Rgba colour);
    void picture(const engine::AffineTransform& t, float w, float h, const PictureView& view,
                 Rgba colour, bool flipX = false, bool flipY = false);
    // The box, outline and name that stand for a missing picture; `touchArea` for buttons.
    void placeholder(const engine::AffineTransform& t, float w, float h, const std::string& name,
                     Rgba hue, Rgba tint, bool touchArea = false);
    struct TextBox {
        float x = 0, y = 0, w = 0, h = 0;
        TextAlign align = TextAlign::Left;
        float vertical = 1;  // 1 top, 0.5 centre, 0 bottom
        bool wrap = false;
        bool keepEnd = false;  // cut a text wider than the box from the left (input fields)
        bool cut = false;      // cut a text wider than the box at its edge
    };
    // Where the text went, in local space (width 0 when nothing was drawn).
    // `owner`: the widget whose text it is (null for the names of placeholders).
    TextBox text(const engine::AffineTransform& t, const std::string& s, float fontSize,
                 Rgba colour, const TextBox& box, const engine::Node* owner = nullptr);
    void beginMask(float threshold);
    void applyMask(bool inverted);
    void endMask();

    Rgba tint(const engine::Node* node) const;

    Assets& assets_;
    DisplayList* out_ = nullptr;
    float pixelScale_ = 1;
    float alpha_ = 1;  // the scene's share in a transition
    TextCapture capture_;
    std::vector<engine::Rect> clips_;  // the clipping panels being visited, innermost last
};

}  // namespace desktop
