#include "ScreenChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "guide/Xinshouyindao.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/Screen.h"
#include "ui/TouchDispatcher.h"
#include "ui/TouchGroup.h"

namespace desktop {

using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr Rgba kBackground{0, 0, 0, 255};
// A pixel counts as a letter's where the texts change it by more than this (summed over red,
// green and blue): what antialiasing leaves at the very edge is not read.
constexpr int kInkThreshold = 48;
// Where a text's box meets another's: the boxes hold the font's whole line height, so each loses
// this share of its height at the top and the bottom, and two points at the sides.
constexpr float kLineSpacingShare = 0.18f;
constexpr float kSideMargin = 2;
// Rounding of the layout's positions: a widget this far over the edge is still in the window.
constexpr float kEdgeTolerance = 0.5f;

double channel(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(Rgba c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

std::string hex(Rgba c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
    return s;
}

std::string number(float v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.0f", double(v));
    return s;
}

std::string point(const Vec2& p) {
    return "(" + number(p.x) + "," + number(p.y) + ")";
}

std::string box(const Rect& r) {
    return point(r.origin) + "-" + point(Vec2(r.getMaxX(), r.getMaxY()));
}

bool shown(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// The screen layer a node is part of, or null.
tova::ScreenBase* screenOf(const Node* node) {
    for (Node* n = const_cast<Node*>(node); n; n = n->getParent())
        if (tova::ScreenBase* screen = tova::ScreenBase::of(n)) return screen;
    return nullptr;
}

// The widget's path as a script names it: the names from the layout's root (left out) down.
std::string pathOf(const Node* node) {
    std::vector<std::string> parts;
    for (const Node* n = node; n; n = n->getParent()) {
        const Node* parent = n->getParent();
        if (!dynamic_cast<const engine::Widget*>(n) || !parent ||
            dynamic_cast<const engine::TouchGroup*>(parent) ||
            tova::ScreenBase::of(const_cast<Node*>(parent)))
            break;  // n is a layout's root (or not a widget at all)
        if (!n->getName().empty()) parts.push_back(n->getName());
    }
    if (parts.empty()) return node->getName().empty() ? "(root)" : node->getName();
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        path += (path.empty() ? "" : "/") + *it;
    return path;
}

std::string screenNameOf(const Node* node, const std::string& fallback) {
    const tova::ScreenBase* screen = screenOf(node);
    return screen ? screen->screenName() : fallback;
}

void collect(Node* node, std::vector<tova::Xinshouyindao*>& guides,
             std::vector<engine::Widget*>& widgets) {
    if (!node->isVisible()) return;
    if (auto* guide = dynamic_cast<tova::Xinshouyindao*>(node)) guides.push_back(guide);
    if (auto* widget = dynamic_cast<engine::Widget*>(node)) widgets.push_back(widget);
    for (Node* child : node->getChildren()) collect(child, guides, widgets);
}

bool isUnder(const Node* node, const Node* ancestor) {
    for (; node; node = node->getParent())
        if (node == ancestor) return true;
    return false;
}

// The part of a widget that takes touches, in window points: its box cut to the clipping panels
// above it; empty when it takes none (touch off, disabled, under a group whose touch is off).
Rect touchArea(const engine::Widget* widget) {
    const engine::Size& size = widget->getContentSize();
    if (!widget->isTouchEnabled() || !widget->isEnabled() || size.width <= 0 || size.height <= 0)
        return Rect();
    Rect area = widget->getWorldBoundingBox();
    for (const Node* node = widget->getParent(); node; node = node->getParent()) {
        if (const auto* group = dynamic_cast<const engine::TouchGroup*>(node))
            return group->isTouchEnabled() ? area : Rect();
        if (const auto* above = dynamic_cast<const engine::Widget*>(node)) {
            if (!above->isEnabled()) return Rect();
            const auto* panel = dynamic_cast<const engine::Layout*>(above);
            if (panel && panel->isClippingEnabled())
                area = overlap(area, panel->getWorldBoundingBox());
        }
    }
    return Rect();  // outside every touch group: no touch reaches it
}

struct Sample {
    Rgba background;
    Rgba ink;
    int inkPixels = 0;
};

// The median colour of the box in `without`, and the strongest letters' colour where `with`
// differs from it.
Sample sample(const Image& with, const Image& without, const Rect& r) {
    Sample s;
    const int x0 = std::max(0, int(std::floor(r.getMinX())));
    const int x1 = std::min(with.width, int(std::ceil(r.getMaxX())));
    // Design points have y up; the picture's rows go down.
    const int y0 = std::max(0, int(std::floor(float(with.height) - r.getMaxY())));
    const int y1 = std::min(with.height, int(std::ceil(float(with.height) - r.getMinY())));
    if (x0 >= x1 || y0 >= y1) return s;
    std::vector<uint8_t> reds, greens, blues;
    struct Ink {
        double distance;
        Rgba colour;
    };
    std::vector<Ink> ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba b = without.at(x, y);
            reds.push_back(b.r);
            greens.push_back(b.g);
            blues.push_back(b.b);
        }
    auto median = [](std::vector<uint8_t>& v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    s.background = Rgba{median(reds), median(greens), median(blues), 255};
    const double back = luminance(s.background);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba a = with.at(x, y), b = without.at(x, y);
            const int change = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            if (change > kInkThreshold) ink.push_back({std::fabs(luminance(a) - back), a});
        }
    s.inkPixels = int(ink.size());
    if (ink.empty()) return s;
    // The letters' cores, not their antialiased edges: the 90th percentile away from the
    // background.
    const size_t at = std::min(ink.size() - 1, ink.size() * 9 / 10);
    std::nth_element(ink.begin(), ink.begin() + long(at), ink.end(),
                     [](const Ink& a, const Ink& b) { return a.distance < b.distance; });
    s.ink = ink[at].colour;
    return s;
}

Rect inner(const Rect& r) {
    const float dy = r.size.height * kLineSpacingShare;
    return Rect(r.origin.x + kSideMargin, r.origin.y + dy,
                std::max(0.0f, r.size.width - 2 * kSideMargin),
                std::max(0.0f, r.size.height - 2 * dy));
}

}  // namespace

std::string ScreenFinding::line() const {
    return screen + " " + path + ": " + check + " " + figure;
}

double contrastRatio(Rgba a, Rgba b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<ScreenFinding> ScreenChecks::run(engine::Scene* scene, const std::string& screen,
                                             const Image* drawn) {
    std::vector<ScreenFinding> findings;
    if (!scene) return findings;
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    const int width = int(std::lround(win.width)), height = int(std::lround(win.height));
    const Rect window(0, 0, win.width, win.height);

    std::vector<SceneRenderer::ShownText> texts;
    without_.resize(width, height);
    if (!drawn || drawn->width != width || drawn->height != height) {
        with_.resize(width, height);
        paint(renderer_.record(scene, 1), with_, win.height, 1, kBackground);
        drawn = &with_.image();
    }
    paint(renderer_.record(scene, 1, SceneRenderer::TextCapture{&texts, true}), without_,
          win.height, 1, kBackground);

    std::vector<tova::Xinshouyindao*> guides;
    std::vector<engine::Widget*> widgets;
    collect(scene, guides, widgets);
    // The guide's veil darkens everything but its hole, and its own boxes.
    auto veiled = [&](const SceneRenderer::ShownText& t) {
        for (const tova::Xinshouyindao* guide : guides) {
            if (isUnder(t.node, guide)) continue;
            if (!guide->targetWidget() || guide->showsMasterLine()) return true;
            const Rect& hole = guide->hole();
            if (!hole.containsPoint(Vec2(t.box.getMidX(), t.box.getMidY()))) return true;
        }
        return false;
    };

    // Texts: contrast, then overlaps among the shown ones of each screen.
    std::vector<const SceneRenderer::ShownText*> seen;
    for (const SceneRenderer::ShownText& t : texts) {
        if (!overlap(t.box, window).size.width || veiled(t)) continue;
        const Sample s = sample(*drawn, without_.image(), t.box);
        if (s.inkPixels == 0) continue;  // covered: not shown
        seen.push_back(&t);
        const double ratio = contrastRatio(s.ink, s.background);
        if (ratio + 1e-9 < kMinContrast) {
            char figure[96];
            std::snprintf(figure, sizeof figure, "%.2f:1 (text %s on %s; at least %.1f:1)", ratio,
                          hex(s.ink).c_str(), hex(s.background).c_str(), kMinContrast);
            findings.push_back({screenNameOf(t.node, screen), pathOf(t.node), "contrast", figure});
        }
    }
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) {
            const SceneRenderer::ShownText &a = *seen[i], &b = *seen[j];
            if (a.node == b.node || screenOf(a.node) != screenOf(b.node)) continue;
            const Rect common = overlap(inner(a.box), inner(b.box));
            if (common.size.width <= 0 || common.size.height <= 0) continue;
            findings.push_back({screenNameOf(a.node, screen), pathOf(a.node), "overlap",
                                "with " + pathOf(b.node) + " over " + number(common.size.width) +
                                    "x" + number(common.size.height) + " at " + box(common)});
        }

    // Widgets that take touches, partly off the window.
    for (const engine::Widget* widget : widgets) {
        if (!shown(widget)) continue;
        const Rect area = touchArea(widget);
        if (area.size.width <= 0 || area.size.height <= 0) continue;
        const Rect in = overlap(area, window);
        if (in.size.width <= 0 || in.size.height <= 0) continue;  // wholly off: not partly
        if (area.getMinX() >= -kEdgeTolerance && area.getMinY() >= -kEdgeTolerance &&
            area.getMaxX() <= win.width + kEdgeTolerance &&
            area.getMaxY() <= win.height + kEdgeTolerance)
            continue;
        findings.push_back(
            {screenNameOf(widget, screen), pathOf(widget), "off-window",
             box(area) + " outside the window " + number(win.width) + "x" + number(win.height)});
    }

    // Guide steps with a hole: the target's centre in it, no box of the guide over it.
    for (const tova::Xinshouyindao* guide : guides) {
        const engine::Widget* target = guide->targetWidget();
        // A step that points at nothing puts its hole off the window.
        if (!target || !guide->hole().intersectsRect(window)) continue;
        const Vec2 centre = engine::TouchDispatcher::worldCentreOf(target);
        const std::string step = "step " + std::to_string(guide->getStep()) + ": ";
        const std::string where = screenNameOf(target, screen) + " " + pathOf(target);
        if (!guide->hole().containsPoint(centre))
            findings.push_back({"Xinshouyindao", where, "guide-hole",
                                step + "the target's centre " + point(centre) +
                                    " is outside the hole " + box(guide->hole())});
        // Each box where it shows at one of the step's lines, whichever line shows now.
        const std::pair<const char*, const engine::Widget*> boxes[] = {
            {"hint box", guide->hasHintLine() ? guide->hintBox() : nullptr},
            {"master's box", guide->hasMasterLine() ? guide->masterBox() : nullptr}};
        for (const auto& [name, cover] : boxes) {
            if (!cover || !cover->getParent() || !shown(cover->getParent())) continue;
            const Rect covered = cover->getWorldBoundingBox();
            if (covered.containsPoint(centre))
                findings.push_back({"Xinshouyindao", where, "guide-hole",
                                    step + "the " + std::string(name) + " " + box(covered) +
                                        " covers the target's centre " + point(centre)});
        }
    }
    return findings;
}

}  // namespace desktop
