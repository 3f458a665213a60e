/*
 * Flattens a tree of nodes into a DisplayList of drawing steps, back to front, and paints nothing
 * itself. record and recordNode aim out_ at a fresh list, visit walks the tree while multiplying
 * transforms, and drawSelf and drawWidget choose the steps by the node's dynamic type. Pictures
 * come from assets_, and a missing one is mostly replaced by a named placeholder or a plain fill.
 * out_, pixelScale_ and alpha_ are shared by the helpers and set up at the start of a recording,
 * so no helper that adds steps may run outside one. Coordinates are local to each node, with y
 * growing upwards.
 */
#include "SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "scene/ClippingNode.h"
#include "scene/Director.h"
#include "scene/DrawNode.h"
#include "scene/LabelBMFont.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/Transition.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"

namespace desktop {

using engine::AffineTransform;
using engine::Node;
using engine::Size;
using engine::Vec2;

namespace {

// Placeholder hues by kind, so a designer tells a button from a picture at a glance.
constexpr Rgba kImageHue{80, 160, 235, 255};
constexpr Rgba kButtonHue{245, 150, 50, 255};
constexpr Rgba kSpriteHue{190, 110, 235, 255};
constexpr Rgba kBarHue{70, 205, 140, 255};
constexpr Rgba kPanelHue{160, 160, 160, 255};
// Measured after the node's scale: placeholder divides it by that scale before drawing.
constexpr float kNameSize = 12;
constexpr float kMarkerSize = 20;  // the box of a placeholder that has no size of its own

// The offset is in the local units of t, so it turns and scales with the node.
AffineTransform translate(const AffineTransform& t, float x, float y) {
    return t.concat(AffineTransform::translation(x, y));
}

// Multiplies two bytes as fractions of 255, rounded to nearest. 255 leaves the other value
// unchanged, and 128 with 128 gives 16511 / 255 = 64.
uint8_t mul(uint8_t a, uint8_t b) {
    return uint8_t((unsigned(a) * unsigned(b) + 127) / 255);
}

Rgba modulate(Rgba a, Rgba b) {
    return {mul(a.r, b.r), mul(a.g, b.g), mul(a.b, b.b), mul(a.a, b.a)};
}

Rgba withAlpha(Rgba c, uint8_t alpha) {
    c.a = alpha;
    return c;
}

Rgba fromColor4F(const engine::Color4F& c) {
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// The number of characters of UTF-8 text (continuation bytes are not counted).
size_t codePoints(const std::string& s) {
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// What a placeholder is called: the whole name of the picture it lacks (what to add to the
// content), else the widget's name, else its kind.
std::string placeholderName(const Node* node, const std::string& pictureName, const char* kind) {
    if (!pictureName.empty()) return pictureName;
    if (!node->getName().empty()) return node->getName();
    return kind;
}

TextAlign alignOf(engine::TextHAlignment a) {
    switch (a) {
        case engine::TextHAlignment::Center:
            return TextAlign::Center;
        case engine::TextHAlignment::Right:
            return TextAlign::Right;
        default:
            return TextAlign::Left;
    }
}

// The share of the spare height that text() puts below the text. In a box 40 high, a text 20 high
// starts at 0 for bottom, 10 for centre and 20 for top.
float verticalOf(engine::TextVAlignment a) {
    switch (a) {
        case engine::TextVAlignment::Center:
            return 0.5f;
        case engine::TextVAlignment::Bottom:
            return 0;
        default:
            return 1;
    }
}

}  // namespace

// Records a whole scene; a null scene gives an empty list. A transition is not visited itself: its
// outgoing and incoming scenes are drawn in its place, mixed by its progress. A pixel scale that
// is not positive counts as 1.
DisplayList SceneRenderer::record(engine::Scene* scene, float pixelScale) {
    DisplayList list;
    if (!scene) return list;
    out_ = &list;
    pixelScale_ = pixelScale > 0 ? pixelScale : 1;
    alpha_ = 1;
    const AffineTransform world;
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene)) {
        const float p = transition->getProgress();
        engine::Scene* from = transition->getOutScene();
        engine::Scene* to = transition->getInScene();
        if (auto* fade = dynamic_cast<engine::TransitionFade*>(transition)) {
            // Out to the colour in the first half, in from it in the second.
            const float veil = p < 0.5f ? p * 2 : (1 - p) * 2;
            if (Node* shown = p < 0.5f ? from : to) visit(shown, world);
            const engine::Color3B& c = fade->getFadeColor();
            const Size win = scene->getContentSize();
            fill(world, win.width, win.height,
                 Rgba{c.r, c.g, c.b, uint8_t(std::lround(std::clamp(veil, 0.0f, 1.0f) * 255))});
        } else {
            if (from) visit(from, world);
            // Transitions other than the fade are recorded as a cross-fade: the outgoing scene
            // stays at full strength and the incoming one is laid over it. tint() multiplies
            // alpha_ into the opacity of what is drawn from here on, so it has to go back to 1
            // afterwards.
            alpha_ = std::clamp(p, 0.0f, 1.0f);
            if (to) visit(to, world);
            alpha_ = 1;
        }
    } else {
        visit(scene, world);
    }
    // The list is a local that is about to be returned, so the pointer must not stay behind.
    out_ = nullptr;
    return list;
}

// Records one subtree as if it hung under parentWorld. It resets the same shared state as record,
// so the two cannot be nested, and a transition passed in here gets no blending of its two scenes.
DisplayList SceneRenderer::recordNode(Node* node, const AffineTransform& parentWorld,
                                      float pixelScale) {
    DisplayList list;
    if (!node) return list;
    out_ = &list;
    pixelScale_ = pixelScale > 0 ? pixelScale : 1;
    alpha_ = 1;
    visit(node, parentWorld);
    out_ = nullptr;
    return list;
}

// Draws a node and its subtree; an invisible node hides its descendants as well. With a mask the
// order is fixed: beginMask, the mask's shapes, applyMask, the content, endMask. Since the content
// may hold masks of its own, these groups nest and must stay balanced.
void SceneRenderer::visit(Node* node, const AffineTransform& parentWorld) {
    if (!node->isVisible()) return;
    const AffineTransform world = parentWorld.concat(node->getNodeToParentTransform());

    bool masked = false;
    if (auto* clip = dynamic_cast<engine::ClippingNode*>(node)) {
        if (Node* stencil = clip->getStencil()) {
            // The stencil lives in the clipping node's space without being its child.
            beginMask(clip->getAlphaThreshold());
            visit(stencil, world);
            applyMask(clip->isInverted());
            masked = true;
        }
    } else if (auto* panel = dynamic_cast<engine::Layout*>(node);
               panel && panel->isClippingEnabled()) {
        // The mask is the panel's content box in the panel's own space, so a turned or scaled
        // panel clips to the turned or scaled box.
        beginMask(1);
        const Size& size = panel->getContentSize();
        fill(world, size.width, size.height, Rgba{255, 255, 255, 255});
        applyMask(false);
        masked = true;
    }

    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z order, as the loop stops at the first one that is
    // not negative. With orders -1, 0 and 2, the first child is drawn behind the node and the
    // other two in front of it.
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) visit(children[i], world);
    drawSelf(node, world);
    for (; i < children.size(); ++i) visit(children[i], world);

    // After endMask the scroll bars are no longer clipped and lie over the content. For a masked
    // node that is not a scroll view the call adds nothing.
    if (masked) {
        endMask();
        drawScrollBars(node, world);
    }
}

// The colour that a node's pictures and shapes are multiplied by. Opacity 200 halfway through a
// cross-fade gives alpha 100. A widget that is not bright has its colour halved, 255 to 127, and
// keeps its alpha.
Rgba SceneRenderer::tint(const Node* node) const {
    const engine::Color3B& c = node->getColor();
    Rgba t{c.r, c.g, c.b, uint8_t(std::lround(node->getOpacity() * alpha_))};
    if (auto* widget = dynamic_cast<const engine::Widget*>(node); widget && !widget->isBright()) {
        t.r /= 2;
        t.g /= 2;
        t.b /= 2;
    }
    return t;
}

// Adds the node's own steps without its children. Widgets are handed on first; a node that matches
// no branch is a mere container and adds nothing.
void SceneRenderer::drawSelf(Node* node, const AffineTransform& world) {
    if (auto* widget = dynamic_cast<engine::Widget*>(node)) {
        drawWidget(widget, world);
        return;
    }
    const Size& size = node->getContentSize();
    if (auto* timer = dynamic_cast<engine::ProgressTimer*>(node)) {
        engine::Sprite* sprite = timer->getSprite();
        const float p = timer->getPercentage() / 100.0f;
        // Written as a negated comparison so that a percentage that is not a number is dropped
        // too. It returns before beginMask, which keeps the mask steps paired.
        if (!sprite || !(p > 0)) return;
        const Size& box = size;
        // The visible part as a mask over the sprite's picture.
        beginMask(1);
        if (timer->getType() == engine::ProgressTimer::Type::Bar) {
            const Vec2 mid = timer->getMidpoint();
            const Vec2 rate = timer->getBarChangeRate();
            // The visible share on each axis: a rate of 1 makes the axis follow the percentage, a
            // rate of 0 keeps it full. At 25 percent with rate (1, 0), a quarter of the width and
            // the whole height show.
            const Vec2 offset((1 - rate.x) + p * rate.x, (1 - rate.y) + p * rate.y);
            float x0 = mid.x - offset.x / 2, x1 = mid.x + offset.x / 2;
            float y0 = mid.y - offset.y / 2, y1 = mid.y + offset.y / 2;
            // A span that sticks out of the box is shifted back in, not cut, so it keeps its
            // length. With midpoint x = 0 and a share of 0.25, the span -0.125 to 0.125 becomes 0
            // to 0.25, a bar that grows from the left edge.
            if (x0 < 0) x1 -= x0, x0 = 0;
            if (x1 > 1) x0 -= x1 - 1, x1 = 1;
            if (y0 < 0) y1 -= y0, y0 = 0;
            if (y1 > 1) y0 -= y1 - 1, y1 = 1;
            fill(translate(world, x0 * box.width, y0 * box.height), (x1 - x0) * box.width,
                 (y1 - y0) * box.height, Rgba{255, 255, 255, 255});
        } else {
            // A sweep from twelve o'clock, clockwise unless reversed, large enough to cover the
            // box.
            const Vec2 centre(timer->getMidpoint().x * box.width,
                              timer->getMidpoint().y * box.height);
            // Width plus height is at least the diagonal, so twice that reaches past every corner
            // from a midpoint inside the box, even where the straight edges between rim points cut
            // inside the circle.
            const float radius = (box.width + box.height) * 2;
            const float sweep = float(2 * M_PI) * std::min(p, 1.0f);
            const float direction = timer->isReverseDirection() ? -1.0f : 1.0f;
            DrawOp op;
            op.kind = DrawOp::Kind::Polygon;
            op.transform = world;
            op.points.push_back(centre);
            // At most 0.1 radian a step: a quarter turn takes 16 steps and a full one 63. Sine for
            // x and cosine for y make angle 0 point up and positive angles run clockwise.
            const int steps = std::max(2, int(std::ceil(sweep / 0.1f)));
            for (int s = 0; s <= steps; ++s) {
                const float angle = sweep * float(s) / float(steps) * direction;
                op.points.emplace_back(centre.x + radius * std::sin(angle),
                                       centre.y + radius * std::cos(angle));
            }
            op.colour = Rgba{255, 255, 255, 255};
            out_->push_back(std::move(op));
        }
        applyMask(false);
        // drawSelf and not visit, so the sprite fills the mask in the timer's own space: its
        // position, visibility and children play no part, while its colour and opacity do.
        drawSelf(sprite, world);
        endMask();
        return;
    }
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
        const Rgba t = tint(sprite);
        if (const PictureView view = assets_.picture(sprite->getPicture())) {
            picture(world, size.width, size.height, view, t, sprite->isFlippedX(),
                    sprite->isFlippedY());
            return;
        }
        // A sprite with neither a picture name nor a size has nothing missing to report, so it
        // gets no marker.
        if (sprite->getPictureName().empty() && (size.width <= 0 || size.height <= 0)) return;
        placeholder(world, size.width, size.height,
                    placeholderName(sprite, sprite->getPictureName(), "Sprite"), kSpriteHue, t);
        return;
    }
    if (auto* shapes = dynamic_cast<engine::DrawNode*>(node)) {
        const Rgba t = tint(shapes);
        for (const engine::DrawNode::Primitive& shape : shapes->getPrimitives()) {
            DrawOp op;
            op.kind = DrawOp::Kind::Polygon;
            op.transform = world;
            op.colour = modulate(fromColor4F(shape.fill), t);
            // Each shape ends up as a polygon. A dot becomes 24 points around its centre, one
            // every 15 degrees.
            if (shape.kind == engine::DrawNode::Kind::Dot && !shape.points.empty()) {
                constexpr int kSides = 24;
                for (int s = 0; s < kSides; ++s) {
                    const float angle = float(2 * M_PI) * float(s) / kSides;
                    op.points.emplace_back(shape.points[0].x + shape.radius * std::cos(angle),
                                           shape.points[0].y + shape.radius * std::sin(angle));
                }
            } else if (shape.kind == engine::DrawNode::Kind::Segment && shape.points.size() == 2) {
                // A segment becomes a rectangle that reaches radius to both sides of the line.
                // From (0, 0) to (10, 0) with radius 2, n is (0, 2) and the corners are (0, 2),
                // (10, 2), (10, -2) and (0, -2).
                const Vec2 d = shape.points[1] - shape.points[0];
                const float length = std::hypot(d.x, d.y);
                // A segment without length has no direction, and the division below would give
                // points that are not numbers.
                if (!(length > 0)) continue;
                const Vec2 n(-d.y / length * shape.radius, d.x / length * shape.radius);
                op.points = {shape.points[0] + n, shape.points[1] + n, shape.points[1] - n,
                             shape.points[0] - n};
            } else {
                op.points = shape.points;
            }
            if (op.points.size() >= 3) out_->push_back(op);
            if (shape.kind == engine::DrawNode::Kind::Polygon && shape.borderWidth > 0) {
                // The border follows the fill so that it lies on top. Each edge is a rectangle of
                // its own, borderWidth to either side of the outline, and the modulo joins the
                // last point to the first.
                for (size_t k = 0; k < shape.points.size(); ++k) {
                    const Vec2& a = shape.points[k];
                    const Vec2& b = shape.points[(k + 1) % shape.points.size()];
                    const Vec2 d = b - a;
                    const float length = std::hypot(d.x, d.y);
                    if (!(length > 0)) continue;
                    const Vec2 n(-d.y / length * shape.borderWidth,
                                 d.x / length * shape.borderWidth);
                    DrawOp edge;
                    edge.kind = DrawOp::Kind::Polygon;
                    edge.transform = world;
                    edge.colour = modulate(fromColor4F(shape.border), t);
                    edge.points = {a + n, b + n, b - n, a - n};
                    out_->push_back(std::move(edge));
                }
            }
        }
        return;
    }
    if (auto* label = dynamic_cast<engine::LabelBMFont*>(node)) {
        TextBox box;
        box.w = size.width;
        box.h = size.height;
        box.align = TextAlign::Center;
        box.vertical = 0.5f;
        text(world, label->getString(), 24, tint(label), box);
    }
}

// Adds the steps of the first widget type that matches and returns true; false means that the
// widget draws nothing. A widget class derived from another one tested here has to be tested
// before its base, or the base's branch takes it.
bool SceneRenderer::drawWidget(engine::Widget* widget, const AffineTransform& world) {
    const Size& size = widget->getContentSize();
    const Rgba t = tint(widget);

    if (auto* button = dynamic_cast<engine::Button*>(widget)) {
        const engine::Picture& shown = button->getShownPicture();
        if (const PictureView view = assets_.picture(shown)) {
            picture(world, size.width, size.height, view, t);
        } else {
            Rgba hue = kButtonHue;
            // The later test wins, so a button that is not bright turns grey even while
            // highlighted. tint() has already halved t for it, so with a white node colour the
            // grey 140 comes out as 70.
            if (button->isHighlighted()) hue = Rgba{150, 90, 30, 255};
            if (!button->isBright()) hue = Rgba{140, 140, 140, 255};
            placeholder(world, size.width, size.height,
                        placeholderName(button, button->getNormalPicture().getName(), "Button"),
                        hue, t, true);
        }
        TextBox box;
        box.w = size.width;
        box.h = size.height;
        box.align = TextAlign::Center;
        box.vertical = 0.5f;
        // The title takes only the opacity from the tint: neither the button's colour nor its
        // dimmed state changes the title's own colour.
        const engine::Color3B& c = button->getTitleColor();
        text(world, button->getTitleText(), button->getTitleFontSize(),
             modulate(Rgba{c.r, c.g, c.b, 255}, Rgba{255, 255, 255, t.a}), box);
        return true;
    }
    if (auto* image = dynamic_cast<engine::ImageView*>(widget)) {
        if (const PictureView view = assets_.picture(image->getPicture()))
            picture(world, size.width, size.height, view, t);
        else
            placeholder(world, size.width, size.height,
                        placeholderName(image, image->getPicture().getName(), "ImageView"),
                        kImageHue, t);
        return true;
    }
    if (auto* field = dynamic_cast<engine::TextField*>(widget)) {
        // The input area itself, so the player sees where to click.
        fill(world, size.width, size.height, Rgba{255, 255, 255, uint8_t(28 * t.a / 255)});
        stroke(world, size.width, size.height, 1, Rgba{200, 200, 200, uint8_t(160 * t.a / 255)});
        TextBox box;
        // A margin of 4 units on either side; a field narrower than 8 gets a text width of 0, not
        // a negative one.
        box.x = 4;
        box.w = std::max(0.0f, size.width - 8);
        box.h = size.height;
        box.vertical = 0.5f;
        // Text too long for the field loses its start, so the latest characters and the caret stay
        // in view.
        box.keepEnd = true;
        const std::string& typed = field->getText();
        TextBox placed;
        if (!typed.empty()) {
            // One star for each character, not each byte: "né" is three bytes long and shows two
            // stars.
            const std::string shown =
                field->isPasswordEnabled() ? std::string(codePoints(typed), '*') : typed;
            placed = text(world, shown, field->getFontSize(), t, box);
        } else {
            text(world, field->getPlaceHolder(), field->getFontSize(),
                 modulate(Rgba{170, 170, 170, 255}, Rgba{255, 255, 255, t.a}), box);
        }
        if (field->isAttachedWithIME()) {
            const float caretHeight = std::min(size.height, field->getFontSize() * 1.2f);
            // The caret stands at the right end of what text() placed. If nothing could be drawn,
            // the returned width is 0 and the caret falls back to the left margin. Text 50 wide
            // ends at 54, so the caret starts at 55; near the right edge it is held back to keep
            // its 2 units inside.
            const float x = typed.empty() ? box.x : placed.x + placed.w;
            fill(translate(world, std::min(x + 1, size.width - 2), (size.height - caretHeight) / 2),
                 2, caretHeight, withAlpha(t, t.a));
        }
        return true;
    }
    if (auto* label = dynamic_cast<engine::Label*>(widget)) {
        TextBox box;
        box.w = size.width;
        box.h = size.height;
        if (label->isIgnoreContentAdaptWithSize()) {
            // The size follows the engine's own measure; keep the text on the anchor point.
            const Vec2& anchor = label->getAnchorPoint();
            box.align = anchor.x < 0.25f   ? TextAlign::Left
                        : anchor.x > 0.75f ? TextAlign::Right
                                           : TextAlign::Center;
            box.vertical = anchor.y < 0.25f ? 0 : anchor.y > 0.75f ? 1 : 0.5f;
            // An alignment other than Left overrides the one taken from the anchor. Left does not:
            // a left-aligned label with its anchor at 0.5 is still centred.
            if (label->getTextHorizontalAlignment() != engine::TextHAlignment::Left)
                box.align = alignOf(label->getTextHorizontalAlignment());
        } else {
            box.align = alignOf(label->getTextHorizontalAlignment());
            box.vertical = verticalOf(label->getTextVerticalAlignment());
            box.wrap = true;
        }
        text(world, label->getText(), label->getFontSize(), t, box);
        return true;
    }
    if (auto* atlas = dynamic_cast<engine::LabelAtlas*>(widget)) {
        const PictureView map = assets_.picture(atlas->getCharMap());
        const float cw = atlas->getItemWidth(), ch = atlas->getItemHeight();
        // Needs at least one whole column, as the column count is the divisor below. A sheet lower
        // than one cell still counts as one row.
        if (map && cw > 0 && ch > 0 && map.width >= cw) {
            const int columns = int(map.width / cw);
            const int rows = std::max(1, int(map.height / ch));
            float x = 0;
            for (unsigned char c : atlas->getText()) {
                // Both sides pass through unsigned char, so bytes above 127 do not turn negative.
                // With start character '0' and ten columns, '7' is cell 7 of the first row and ':'
                // is cell 0 of the second.
                const int index = int(c) - int(static_cast<unsigned char>(atlas->getStartChar()));
                if (index >= 0 && index < columns * rows) {
                    PictureView cell = map;
                    cell.x = map.x + float(index % columns) * cw;
                    cell.y = map.y + float(index / columns) * ch;
                    cell.width = cw;
                    cell.height = ch;
                    picture(translate(world, x, 0), cw, ch, cell, t);
                }
                // A character outside the sheet draws nothing but still takes up its width, so the
                // others keep their places.
                x += cw;
            }
        } else {
            TextBox box;
            box.w = size.width;
            box.h = size.height;
            box.align = TextAlign::Center;
            box.vertical = 0.5f;
            text(world, atlas->getText(), ch > 0 ? ch : 20, t, box);
        }
        return true;
    }
    if (auto* bitmap = dynamic_cast<engine::BitmapFontLabel*>(widget)) {
        TextBox box;
        box.w = size.width;
        box.h = size.height;
        box.align = TextAlign::Center;
        box.vertical = 0.5f;
        text(world, bitmap->getText(), bitmap->getLineHeight() > 0 ? bitmap->getLineHeight() : 24,
             t, box);
        return true;
    }
    if (auto* bar = dynamic_cast<engine::LoadingBar*>(widget)) {
        const float p = std::clamp(bar->getPercent(), 0, 100) / 100.0f;
        const bool fromRight = bar->getDirection() == engine::LoadingBarDirection::Right;
        const float shownWidth = size.width * p;
        const float x = fromRight ? size.width - shownWidth : 0;
        if (PictureView view = assets_.picture(bar->getPicture())) {
            // The picture is cropped, not squeezed. At 40 percent a view 200 pixels wide is cut to
            // 80; from the right the crop starts 120 pixels in and is drawn against the bar's
            // right end. view is a local copy, so changing it leaves the asset alone.
            const float cut = view.width * p;
            if (fromRight) view.x += view.width - cut;
            view.width = cut;
            if (cut > 0) picture(translate(world, x, 0), shownWidth, size.height, view, t);
        } else {
            // The empty track, then the filled part, so the percentage reads without art.
            fill(world, size.width, size.height, modulate(Rgba{40, 60, 50, 200}, t));
            fill(translate(world, x, 0), shownWidth, size.height, modulate(kBarHue, t));
            stroke(world, size.width, size.height, 1, modulate(kBarHue, t));
        }
        return true;
    }
    if (auto* slider = dynamic_cast<engine::Slider*>(widget)) {
        const float p = std::clamp(slider->getPercent(), 0, 100) / 100.0f;
        if (const PictureView view = assets_.picture(slider->getBarPicture()))
            picture(world, size.width, size.height, view, t);
        else
            fill(world, size.width, size.height, modulate(Rgba{40, 60, 50, 200}, t));
        if (PictureView view = assets_.picture(slider->getProgressBarPicture())) {
            // Cropped from the left by the same share as the drawn width, so the art keeps its
            // proportions as the slider moves.
            view.width *= p;
            if (view.width > 0) picture(world, size.width * p, size.height, view, t);
        } else {
            fill(world, size.width * p, size.height, modulate(kBarHue, t));
        }
        const PictureView ball = assets_.picture(slider->getBallPicture());
        const float bw = ball ? ball.width : kMarkerSize, bh = ball ? ball.height : kMarkerSize;
        // Centres the ball on the end of the filled part, so at 0 and 100 percent half of it hangs
        // over the slider's edge. At 50 percent of 200 units, a ball 20 wide starts at 90.
        const AffineTransform at =
            translate(world, size.width * p - bw / 2, size.height / 2 - bh / 2);
        if (ball)
            picture(at, bw, bh, ball, t);
        else
            placeholder(at, bw, bh, "", kBarHue, t);
        return true;
    }
    if (auto* panel = dynamic_cast<engine::Layout*>(widget)) {
        if (panel->hasBackGroundColor()) {
            const engine::Color3B& c = panel->getBackGroundColor();
            fill(world, size.width, size.height,
                 modulate(Rgba{c.r, c.g, c.b, panel->getBackGroundColorOpacity()}, t));
        }
        // The image goes over the colour. A panel that names no image gets no placeholder, or
        // every plain container would be boxed in.
        const engine::Picture& background = panel->getBackGroundImage();
        if (const PictureView view = assets_.picture(background))
            picture(world, size.width, size.height, view, t);
        else if (!background.getName().empty())
            placeholder(world, size.width, size.height,
                        placeholderName(panel, background.getName(), "Layout"), kPanelHue, t);
        return true;
    }
    return false;  // a plain widget: an invisible hit area
}

// Marks the scroll position of a clipped scroll view, one bar for each axis on which the content
// is larger than the box. Opacity comes from alpha_ alone, so the view's own colour and opacity do
// not change the bars.
void SceneRenderer::drawScrollBars(Node* node, const AffineTransform& world) {
    auto* view = dynamic_cast<engine::ScrollView*>(node);
    if (!view) return;
    const Size& box = view->getContentSize();
    const Size& inner = view->getInnerContainerSize();
    const Vec2& at = view->getInnerContainerPosition();
    const Rgba bar{255, 255, 255, uint8_t(110 * alpha_)};
    constexpr float kThickness = 4;
    // The half unit of slack ignores rounding differences, and it keeps the divisor below away
    // from zero.
    if (inner.height > box.height + 0.5f && box.height > 0) {
        const float length = std::max(12.0f, box.height * box.height / inner.height);
        // At the top the container's y is box minus inner, at the bottom it is 0. With a box of
        // 200 and content of 800 the bar is 50 long; y = -600 gives fromTop 0 and the bar at 150,
        // y = -300 gives 0.5 and 75, and y = 0 gives 1 and 0.
        const float fromTop = std::clamp(
            (box.height - inner.height - at.y) / (box.height - inner.height), 0.0f, 1.0f);
        fill(translate(world, box.width - kThickness - 2, (1 - fromTop) * (box.height - length)),
             kThickness, length, bar);
    }
    if (inner.width > box.width + 0.5f && box.width > 0) {
        const float length = std::max(12.0f, box.width * box.width / inner.width);
        // Horizontally the container starts at 0 and moves to box minus inner, so its negated x is
        // the distance scrolled.
        const float fromLeft = std::clamp(-at.x / (inner.width - box.width), 0.0f, 1.0f);
        fill(translate(world, fromLeft * (box.width - length), 2), length, kThickness, bar);
    }
}

// Appends a step with the common fields and returns it in place, so that the caller can add the
// rest. The reference points into the list, so finish with it before the next step is pushed.
DrawOp& SceneRenderer::push(DrawOp::Kind kind, const AffineTransform& t, float w, float h,
                            Rgba colour) {
    DrawOp op;
    op.kind = kind;
    op.transform = t;
    op.width = w;
    op.height = h;
    op.colour = colour;
    out_->push_back(std::move(op));
    return out_->back();
}

// An empty or negative box adds no step, which lets callers pass widths such as 0 percent of a bar
// without a check.
void SceneRenderer::fill(const AffineTransform& t, float w, float h, Rgba colour) {
    if (w > 0 && h > 0) push(DrawOp::Kind::Fill, t, w, h, colour);
}

void SceneRenderer::stroke(const AffineTransform& t, float w, float h, float thickness,
                           Rgba colour) {
    // The line thickness travels in value, the same field that carries the threshold in a
    // BeginMask step.
    if (w > 0 && h > 0) push(DrawOp::Kind::Stroke, t, w, h, colour).value = thickness;
}

// Draws the part of an image given by view, stretched over a w by h box. The box is in local units
// and the crop in pixels of the image, so the two sizes need not agree.
void SceneRenderer::picture(const AffineTransform& t, float w, float h, const PictureView& view,
                            Rgba colour, bool flipX, bool flipY) {
    if (!(w > 0) || !(h > 0) || !view) return;
    AffineTransform placed = t;
    if (flipX || flipY) {
        // Mirrors within the box: flipping alone would throw the picture to the other side of the
        // origin, so it is moved back by the box's size. In a box 100 wide, x = 10 lands on -10 +
        // 100 = 90.
        AffineTransform mirror;
        mirror.a = flipX ? -1.0f : 1.0f;
        mirror.d = flipY ? -1.0f : 1.0f;
        mirror.tx = flipX ? w : 0;
        mirror.ty = flipY ? h : 0;
        placed = t.concat(mirror);
    }
    DrawOp& op = push(DrawOp::Kind::Picture, placed, w, h, colour);
    // The step refers to the image and does not own it, so the image must stay alive as long as
    // the list is used.
    op.image = view.image;
    op.sx = view.x;
    op.sy = view.y;
    op.sw = view.width;
    op.sh = view.height;
}

void SceneRenderer::placeholder(const AffineTransform& t, float w, float h, const std::string& name,
                                Rgba hue, Rgba tint, bool touchArea) {
    AffineTransform at = t;
    // One side without a size is enough to get the marker. With both at 0 it runs from -10 to 10
    // around the node's origin.
    if (!(w > 0) || !(h > 0)) {
        // No size of its own: a small marker centred where it sits.
        at = translate(t, w / 2 - kMarkerSize / 2, h / 2 - kMarkerSize / 2);
        w = h = kMarkerSize;
    }
    const Rgba colour = modulate(hue, Rgba{tint.r, tint.g, tint.b, 255});
    // A button over (nearly) the whole window is a catch-all touch area ("tap anywhere"):
    // tinted, it would veil everything below it, so it shows its outline and name only.
    bool catchAll = false;
    if (touchArea) {
        const Size win = engine::Director::getInstance()->getWinSize();
        const engine::Rect covered = at.apply(engine::Rect(0, 0, w, h));
        // In a window of 1000 by 500 the limit is 400000, so a button covering 900 by 450 (405000)
        // loses its tint.
        catchAll = covered.size.width * covered.size.height >= 0.8f * win.width * win.height;
    }
    if (!catchAll) fill(at, w, h, withAlpha(colour, uint8_t(70 * tint.a / 255)));
    stroke(at, w, h, 1.5f, withAlpha(colour, tint.a));
    // The name keeps one size on screen, however the widget is scaled (a veil scaled up 400
    // times, a card in a pop-in).
    const float scale = std::sqrt(std::fabs(at.a * at.d - at.b * at.c));
    if (name.empty() || !(scale > 0)) return;
    const float nameSize = kNameSize / scale;
    // At scale 1 a box lower than 9.6 units shows no name, as it could not hold a readable line.
    if (h < nameSize * 0.8f) return;
    TextBox box;
    box.x = 3 / scale;
    box.y = 0;
    box.w = std::max(0.0f, w - 6 / scale);
    box.h = h - 2 / scale;
    box.cut = true;
    // A dark copy under the name keeps it legible on any background.
    TextBox shadow = box;
    // Down and to the right, since y grows upwards. It has to be pushed before the name to lie
    // beneath it.
    shadow.x += 1 / scale;
    shadow.y -= 1 / scale;
    text(at, name, nameSize, Rgba{0, 0, 0, uint8_t(200 * tint.a / 255)}, shadow);
    text(at, name, nameSize, Rgba{255, 255, 255, uint8_t(235 * tint.a / 255)}, box);
}

// Draws a text in a box and returns where it landed, which the text field uses for its caret. When
// nothing is drawn, the result is the box itself with width 0.
SceneRenderer::TextBox SceneRenderer::text(const AffineTransform& t, const std::string& s,
                                           float fontSize, Rgba colour, const TextBox& box) {
    TextBox placed = box;
    placed.w = 0;
    if (s.empty() || !(fontSize > 0) || colour.a == 0) return placed;
    // Render at the size the text takes on screen, so that scaled texts stay sharp.
    const float onScreen = std::sqrt(std::fabs(t.a * t.d - t.b * t.c)) * pixelScale_;
    // Whole pixels, because the text is rendered as an image. Size 20 at a node scale of 1.5 and a
    // pixel scale of 2 gives 60 pixels, so perUnit is 3 and an image 150 pixels wide covers 50
    // local units. Text that comes out under 2 pixels is skipped.
    const int pixels = int(std::lround(fontSize * onScreen));
    if (pixels < 2) return placed;
    const float perUnit = float(pixels) / fontSize;  // pixels of the text image per local unit
    const int wrap = box.wrap && box.w > 0 ? int(box.w * perUnit) : 0;
    const Image* image = assets_.text(s, pixels, wrap, box.align);
    if (!image) return placed;
    float tw = float(image->width) / perUnit, th = float(image->height) / perUnit;
    float sx = 0, sy = 0, sw = float(image->width), sh = float(image->height);
    // Crops the image and does not shrink it. With a box 100 wide and perUnit 3, an image of 450
    // pixels is cut to 300: keepEnd shows pixels 150 to 450, cut alone shows 0 to 300.
    if ((box.keepEnd || box.cut) && box.w > 0 && tw > box.w) {
        sw = box.w * perUnit;
        if (box.keepEnd) sx = float(image->width) - sw;
        tw = box.w;
    }
    // sy stays 0, so the top lines are the ones that remain.
    if (box.cut && box.h > 0 && th > box.h) {
        sh = box.h * perUnit;
        th = box.h;
    }
    float x = box.x;
    // Text wider than its box and not cropped overhangs by the same rule: centred, 150 units in a
    // box of 100 start at -25. A keepEnd text that fills its box starts at the box's left edge.
    if (!box.keepEnd || tw < box.w) {
        if (box.align == TextAlign::Center)
            x += (box.w - tw) / 2;
        else if (box.align == TextAlign::Right)
            x += box.w - tw;
    }
    const float y = box.y + (box.h - th) * box.vertical;
    DrawOp& op = push(DrawOp::Kind::Picture, translate(t, x, y), tw, th, colour);
    op.image = image;
    op.sx = sx;
    op.sy = sy;
    op.sw = sw;
    op.sh = sh;
    placed.x = x;
    placed.y = y;
    placed.w = tw;
    placed.h = th;
    return placed;
}

// Opens a mask: the steps up to applyMask shape it, and those from there to endMask are drawn
// through it. Each call needs exactly one applyMask and one endMask after it, in that order.
void SceneRenderer::beginMask(float threshold) {
    DrawOp op;
    op.kind = DrawOp::Kind::BeginMask;
    op.value = threshold;
    out_->push_back(std::move(op));
}

// inverted asks for the content to be kept outside the mask's shape instead of inside.
void SceneRenderer::applyMask(bool inverted) {
    DrawOp op;
    op.kind = DrawOp::Kind::ApplyMask;
    op.inverted = inverted;
    out_->push_back(std::move(op));
}

// Closes the innermost open mask; an enclosing one stays in force for the steps that follow.
void SceneRenderer::endMask() {
    DrawOp op;
    op.kind = DrawOp::Kind::EndMask;
    out_->push_back(std::move(op));
}

}  // namespace desktop
