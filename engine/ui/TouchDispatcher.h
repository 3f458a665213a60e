#pragma once

#include <functional>
#include <map>
#include <string>

#include "scene/Geometry.h"

namespace engine {

class Node;
class Widget;

// Delivers touches to widgets. The host (or a test) injects touches in window points; each goes
// to the topmost touchable widget under the point over all touch groups of the running scene, in
// drawing order (what is drawn last is asked first). That widget takes the touch (nothing below
// sees it) and gets its moves; a release on the widget is "ended", anywhere else "cancelled".
// Each phase goes first to the widgets above it (Widget::interceptTouchEvent), so a list, scroll
// or page view scrolls with a drag that began on one of its items; the item keeps the touch, and
// its release is "cancelled" once the container has taken the drag over.
// No touch is delivered while a transition plays. Main thread only.
class TouchDispatcher {
public:
    static TouchDispatcher* getInstance();

    // True when a widget took the touch.
    bool touchBegan(const Vec2& point, int id = 0);
    void touchMoved(const Vec2& point, int id = 0);
    void touchEnded(const Vec2& point, int id = 0);
    // The platform took the touch away: the widget holding it gets "cancelled".
    void touchCancelled(const Vec2& point, int id = 0);

    // The widget a touch at `point` would go to, or null.
    Widget* findTouchTarget(const Vec2& point) const;
    // The widget found by a path of names from the running scene's touch groups: "a/b" finds a
    // depth first (topmost group first), then b under a; when no b is under the first a, the next
    // a is tried. Null when the path leads nowhere.
    Widget* findWidget(const std::string& path) const;
    // A path whose parts the caller's `matches` tests widgets against: the first widget, depth
    // first from the topmost group, for which the whole path resolves (a part that matches a
    // widget under which the rest is missing goes on to the next match).
    using PartMatcher = std::function<bool(const Widget& widget, const std::string& part)>;
    Widget* findWidget(const std::string& path, const PartMatcher& matches) const;
    // The same search among the widgets under `root` (not `root` itself).
    static Widget* findWidgetUnder(const Node* root, const std::string& path,
                                   const PartMatcher& matches);
    // The centre of a widget in window points.
    static Vec2 worldCentreOf(const Widget* widget);
    // Touches the widget's centre and lifts the finger there. The touch goes wherever a real one
    // would; true when the widget itself took it.
    bool tapWidget(Widget* widget);
    // tapWidget() on findWidget(path); false when the widget is missing.
    bool tap(const std::string& path);

    // Forgets every touch in progress (the widgets get nothing); between tests and at shutdown.
    void reset();
    // The widget holding touch `id`, or null.
    Widget* getTouchedWidget(int id = 0) const;

private:
    void finish(const Vec2& point, int id, bool cancelled);

    std::map<int, Widget*> touched_;  // retained while the touch lasts
};

}  // namespace engine
