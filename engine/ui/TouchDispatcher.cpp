/*
 * Keeps a map from touch id to the widget that took the touch, with one reference held per entry.
 * touchBegan() searches the drawn scene for a target and fills the map, touchMoved() reads it, and
 * finish(), shared by endings and cancellations, removes the entry and drops the reference.
 * Handlers may remove widgets, so each phase asks isRunning() again between the containers' turn
 * and the widget's own. The path lookups use none of this state; tap() joins the two halves.
 */
#include "ui/TouchDispatcher.h"

#include <vector>

#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Layout.h"
#include "ui/TouchGroup.h"
#include "ui/Widget.h"

namespace engine {

namespace {

Scene* touchableScene() {
    Director* director = Director::getInstance();
    if (director->isInTransition()) return nullptr;
    return director->getRunningScene();
}

// Whether a widget can take a touch at `point`: it has an area, the point is on it, every widget
// above it enabled, inside every clipping panel above it, and under a touch group whose touch is
// on.
bool canTake(const Widget* widget, const Vec2& point) {
    const Size& size = widget->getContentSize();
    if (!widget->isTouchEnabled() || !widget->isEnabled() || size.width <= 0 || size.height <= 0 ||
        !widget->hitTest(point))
        return false;
    // The nearest touch group settles the answer, so nothing above that group is consulted. Before
    // it is reached, one disabled widget or one clipping panel that the point misses is enough to
    // refuse.
    for (const Node* node = widget->getParent(); node; node = node->getParent()) {
        if (const auto* group = dynamic_cast<const TouchGroup*>(node))
            return group->isTouchEnabled();
        if (const auto* above = dynamic_cast<const Widget*>(node)) {
            if (!above->isEnabled()) return false;
            const auto* panel = dynamic_cast<const Layout*>(above);
            if (panel && panel->isClippingEnabled() && !panel->hitTest(point)) return false;
        }
    }
    return false;  // not in a touch group: widgets take touches only through one
}

}  // namespace

TouchDispatcher* TouchDispatcher::getInstance() {
    static TouchDispatcher* dispatcher = new TouchDispatcher();
    return dispatcher;
}

Widget* TouchDispatcher::findTouchTarget(const Vec2& point) const {
    Scene* scene = touchableScene();
    if (!scene) return nullptr;
    std::vector<Node*> drawn;
    scene->visit([&drawn](Node* node) { drawn.push_back(node); });
    // Walks the visit order backwards: with A, B and C drawn in turn, C is asked first and A only
    // if both others refuse.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        auto* widget = dynamic_cast<Widget*>(*it);
        if (widget && canTake(widget, point)) return widget;
    }
    return nullptr;
}

bool TouchDispatcher::touchBegan(const Vec2& point, int id) {
    // An id that is still held is cancelled first; overwriting its entry would leak the old
    // widget's reference.
    if (touched_.count(id)) finish(point, id, true);
    Widget* widget = findTouchTarget(point);
    if (!widget) return false;
    widget->retain();
    touched_[id] = widget;
    AncestorHold hold(widget);
    widget->setFocused(true);
    // The containers above see each phase first, as they may take the drag over.
    widget->propagateTouchEvent(TouchEventType::Began, point);
    // The containers' turn may have taken the widget out of the scene; the touch still counts as
    // taken then.
    if (widget->isRunning()) widget->onTouchBegan(point);
    return true;
}

void TouchDispatcher::touchMoved(const Vec2& point, int id) {
    auto it = touched_.find(id);
    // During a transition the move is dropped but the entry stays, so a later move or release
    // still finds its widget.
    if (it == touched_.end() || !touchableScene()) return;
    Widget* widget = it->second;
    if (!widget->isRunning()) return;
    AncestorHold hold(widget);
    widget->propagateTouchEvent(TouchEventType::Moved, point);
    if (widget->isRunning()) widget->onTouchMoved(point);
}

void TouchDispatcher::touchEnded(const Vec2& point, int id) {
    finish(point, id, false);
}

void TouchDispatcher::touchCancelled(const Vec2& point, int id) {
    finish(point, id, true);
}

void TouchDispatcher::finish(const Vec2& point, int id, bool cancelled) {
    auto it = touched_.find(id);
    if (it == touched_.end()) return;
    Widget* widget = it->second;  // our reference lasts through the call
    // Erased before any handler runs, so a handler that uses the same id again does not meet this
    // entry.
    touched_.erase(it);
    if (touchableScene() && widget->isRunning()) {
        AncestorHold hold(widget);
        // Read before setFocused(false), which would turn every release into a cancel. A container
        // that took the drag over has cleared the focus, so its item is cancelled even with the
        // finger still on it.
        const bool ended = !cancelled && widget->isFocused() && widget->hitTest(point);
        widget->setFocused(false);
        widget->propagateTouchEvent(ended ? TouchEventType::Ended : TouchEventType::Canceled,
                                    point);
        if (widget->isRunning()) {
            if (ended)
                widget->onTouchEnded(point);
            else
                widget->onTouchCancelled(point);
        }
    }
    widget->release();
}

Widget* TouchDispatcher::findWidget(const std::string& path) const {
    return findWidget(path, [](const Widget& widget, const std::string& part) {
        return widget.getName() == part;
    });
}

namespace {
// The first widget under `root`, depth first, that passes `parts[at]` and under which the rest of
// the parts resolve; the last part's widget.
Widget* resolve(const Node* root, const std::vector<std::string>& parts, size_t at,
                const TouchDispatcher::PartMatcher& matches) {
    for (Node* child : root->getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && matches(*widget, parts[at])) {
            if (at + 1 == parts.size()) return widget;
            // For "a/b" with two widgets a, where only the second holds b, the first a yields null
            // here and the search goes on.
            if (Widget* found = resolve(widget, parts, at + 1, matches)) return found;
        }
        // Runs below matched widgets and plain nodes too, so a part may lie several levels under
        // the one before it.
        if (Widget* found = resolve(child, parts, at, matches)) return found;
    }
    return nullptr;
}

std::vector<std::string> pathParts(const std::string& path) {
    std::vector<std::string> parts;
    // "a/b" has its slash at 1: "a" is taken, start becomes 2, and the rest, "b", ends the loop.
    // At least one part always results, which resolve() relies on when it reads parts[0].
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}
}  // namespace

Widget* TouchDispatcher::findWidgetUnder(const Node* root, const std::string& path,
                                         const PartMatcher& matches) {
    if (!root || path.empty()) return nullptr;
    return resolve(root, pathParts(path), 0, matches);
}

Widget* TouchDispatcher::findWidget(const std::string& path, const PartMatcher& matches) const {
    // Asks the director directly, so lookups still work during a transition, when touches do not.
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || path.empty()) return nullptr;
    const std::vector<std::string> parts = pathParts(path);
    std::vector<TouchGroup*> groups;
    scene->visit([&groups](Node* node) {
        if (auto* group = dynamic_cast<TouchGroup*>(node)) groups.push_back(group);
    });
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (Widget* found = resolve(*it, parts, 0, matches)) return found;
    return nullptr;
}

Vec2 TouchDispatcher::worldCentreOf(const Widget* widget) {
    const Size& size = widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

bool TouchDispatcher::tapWidget(Widget* widget) {
    if (!widget) return false;
    const Vec2 point = worldCentreOf(widget);
    // A spare id, so a tap never disturbs a touch the caller holds.
    const int id = -1000;
    if (!touchBegan(point, id)) return false;
    // Must be read before touchEnded() erases the entry. The count test keeps operator[] from
    // inserting a null widget when a handler has already dropped the touch.
    const bool reached = touched_.count(id) && touched_[id] == widget;
    touchEnded(point, id);
    return reached;
}

bool TouchDispatcher::tap(const std::string& path) {
    return tapWidget(findWidget(path));
}

void TouchDispatcher::reset() {
    std::map<int, Widget*> touched;
    // The member is emptied first, so code run by a widget's destruction finds no dangling entry.
    touched.swap(touched_);
    for (auto& entry : touched) entry.second->release();
}

Widget* TouchDispatcher::getTouchedWidget(int id) const {
    auto it = touched_.find(id);
    return it == touched_.end() ? nullptr : it->second;
}

}  // namespace engine
