#include "ui/Screen.h"

#include "data/TovaData.h"
#include "platform/Log.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TextureCache.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LayoutReader.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/SceneReader.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/TouchGroup.h"

namespace tova {

namespace {

// The first widget under `parent`, depth first, that the layout named `name`: a row's button the
// screen renamed after the player it shows is still found by its declaration.
engine::Widget* byLayoutName(const engine::Node* parent, const std::string& name) {
    // A widget is tested before its own children, and a whole branch before the next sibling.
    // Nodes that are not widgets cannot match but are still searched through.
    for (engine::Node* child : parent->getChildren()) {
        auto* widget = dynamic_cast<engine::Widget*>(child);
        if (widget && widget->getLayoutName() == name) return widget;
        if (engine::Widget* found = byLayoutName(child, name)) return found;
    }
    return nullptr;
}

// The static lives inside the function, so it is constructed at first use and a hook can be set at
// any point of startup.
ScreenBase::EnterHook& enterHook() {
    static ScreenBase::EnterHook hook;
    return hook;
}

}  // namespace

const char* widgetKindName(WidgetKind kind) {
    switch (kind) {
        case WidgetKind::Widget:
            return "Widget";
        case WidgetKind::Layout:
            return "Layout";
        case WidgetKind::ImageView:
            return "ImageView";
        case WidgetKind::Button:
            return "Button";
        case WidgetKind::Label:
            return "Label";
        case WidgetKind::LabelAtlas:
            return "LabelAtlas";
        case WidgetKind::BitmapFontLabel:
            return "BitmapFontLabel";
        case WidgetKind::LoadingBar:
            return "LoadingBar";
        case WidgetKind::Slider:
            return "Slider";
        case WidgetKind::TextField:
            return "TextField";
        case WidgetKind::ListView:
            return "ListView";
        case WidgetKind::PageView:
            return "PageView";
        case WidgetKind::ScrollView:
            return "ScrollView";
    }
    return "?";
}

// A subclass passes as its base kind. Null fails for every kind, since a dynamic_cast of null
// gives null.
bool widgetIsKind(const engine::Widget* widget, WidgetKind kind) {
    using namespace engine;
    switch (kind) {
        case WidgetKind::Widget:
            return widget != nullptr;
        case WidgetKind::Layout:
            return dynamic_cast<const Layout*>(widget);
        case WidgetKind::ImageView:
            return dynamic_cast<const ImageView*>(widget);
        case WidgetKind::Button:
            return dynamic_cast<const Button*>(widget);
        case WidgetKind::Label:
            return dynamic_cast<const Label*>(widget);
        case WidgetKind::LabelAtlas:
            return dynamic_cast<const LabelAtlas*>(widget);
        case WidgetKind::BitmapFontLabel:
            return dynamic_cast<const BitmapFontLabel*>(widget);
        case WidgetKind::LoadingBar:
            return dynamic_cast<const LoadingBar*>(widget);
        case WidgetKind::Slider:
            return dynamic_cast<const Slider*>(widget);
        case WidgetKind::TextField:
            return dynamic_cast<const TextField*>(widget);
        case WidgetKind::ListView:
            return dynamic_cast<const ListView*>(widget);
        case WidgetKind::PageView:
            return dynamic_cast<const PageView*>(widget);
        case WidgetKind::ScrollView:
            return dynamic_cast<const ScrollView*>(widget);
    }
    return false;
}

const WidgetUse* ScreenUses::find(const std::string& path) const {
    for (const WidgetUse& use : widgets)
        if (path == use.path) return &use;
    return nullptr;
}

const WidgetUse* RowUse::find(const std::string& widgetPath) const {
    for (const WidgetUse& use : widgets)
        if (widgetPath == use.path) return &use;
    return nullptr;
}

// With copies above 0, the path "list/row_%d" and index 2 give "list/row_2". Only the first %d is
// replaced, and a row without copies returns its path unchanged.
std::string RowUse::pathOf(int index) const {
    std::string out = path;
    if (copies <= 0) return out;
    const size_t at = out.find("%d");
    if (at != std::string::npos) out.replace(at, 2, std::to_string(index));
    return out;
}

// When several rows declare the same path, the first one supplies the declaration, and with it the
// kind.
const WidgetUse* ScreenUses::findInRow(const std::string& path) const {
    for (const RowUse& row : rows)
        if (const WidgetUse* use = row.find(path)) return use;
    return nullptr;
}

ScreenBase::~ScreenBase() = default;

// Walks the path one name at a time from the root and checks the class only of the last widget. On
// failure it returns null and puts the reason in problem, leaving the logging to the caller.
engine::Widget* ScreenBase::resolve(engine::Widget* root, const std::string& path, WidgetKind kind,
                                    std::string& problem, const char* rootName) {
    if (!root) {
        problem = "no layout";
        return nullptr;
    }
    engine::Widget* widget = root;
    size_t start = 0;
    // The test includes the end of the path so that an empty path or a trailing slash still yields
    // one empty name, which is then reported as not found.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        engine::Widget* next = name.empty() ? nullptr : widget->getChildByName(name);
        // The current name of a direct child wins. Only when that fails is the whole subtree
        // searched by the name the layout gave, so a path can also skip levels.
        if (!next && !name.empty()) next = byLayoutName(widget, name);
        if (!next) {
            // The message names how far the walk came: if b is missing in "a/b/c", start is 2 and
            // the text says no widget "b" under "a".
            problem = "no widget \"" + name + "\"" +
                      (widget == root ? std::string(" in ") + rootName
                                      : " under \"" + path.substr(0, start - 1) + "\"");
            return nullptr;
        }
        widget = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (!widgetIsKind(widget, kind)) {
        problem = "is of class " +
                  (widget->getClassName().empty() ? std::string("?") : widget->getClassName()) +
                  ", declared " + widgetKindName(kind);
        return nullptr;
    }
    return widget;
}

// A cast across to the other base of a screen class; null for a node that is not a screen.
ScreenBase* ScreenBase::of(engine::Node* node) {
    return dynamic_cast<ScreenBase*>(node);
}

void ScreenBase::loadFrames(engine::Button* button, const char* normal, const char* pressed,
                            const char* disabled) {
    if (button) button->loadTextures(normal, pressed, disabled, engine::TextureSource::Frame);
}

void ScreenBase::setEnterHook(EnterHook hook) {
    enterHook() = std::move(hook);
}

void ScreenBase::report(const std::string& what) {
    ++problems_;
    engine::log("screen %s, layout %s: %s", uses_.screen, uses_.layout, what.c_str());
}

// The set remembers the keys, so a widget missing from every row of a long list gives one line and
// counts as one problem.
void ScreenBase::reportOnce(const std::string& key, const std::string& what) {
    if (reported_.insert(key).second) report(what);
}

bool ScreenBase::isStandIn(const engine::Widget* widget) const {
    for (const auto& held : standIns_)
        if (held.second == widget) return widget != nullptr;
    return false;
}

// The key alone is not enough: one path may have been asked for as different classes, so the held
// widget must also pass the caller's class check.
engine::Widget* ScreenBase::standInFor(const std::string& key,
                                       bool (*isW)(const engine::Widget*)) const {
    for (const auto& held : standIns_)
        if (held.first == key && isW(held.second)) return held.second;
    return nullptr;
}

engine::Widget* ScreenBase::keepStandIn(const std::string& key, engine::Widget* widget) {
    if (!widget) return nullptr;
    widget->retain();
    widget->setVisible(false);
    widget->setTouchEnabled(false);
    standIns_.emplace_back(key, widget);
    return widget;
}

bool ScreenBase::buildLayoutInto(engine::Layer* self) {
    // The group may already exist if a backdrop was added first, and both must share the one
    // group.
    if (!touchGroup_) {
        touchGroup_ = engine::TouchGroup::create();
        self->addChild(touchGroup_);
    }
    // The reader logs why a layout cannot be read.
    root_ = engine::LayoutReader::getInstance()->widgetFromFile(uses_.layout);
    if (!root_) {
        // Counted directly and not through report(), which would add a second log line to the
        // reader's own.
        ++problems_;
        return false;
    }
    touchGroup_->addWidget(root_);
    return true;
}

bool ScreenBase::addBackdropInto(engine::Layer* self, const char* layout) {
    if (!touchGroup_) {
        touchGroup_ = engine::TouchGroup::create();
        self->addChild(touchGroup_);
    }
    engine::Widget* backdrop = engine::LayoutReader::getInstance()->widgetFromFile(layout);
    if (!backdrop) {
        ++problems_;
        return false;
    }
    // The backdrop gets order 1 and a layout already in the group moves to 2, so the layout stays
    // in front although it was added earlier.
    backdrop->setZOrder(1);
    touchGroup_->addWidget(backdrop);
    if (root_) touchGroup_->reorderChild(root_, 2);
    return true;
}

engine::Widget* ScreenBase::lookUp(const char* path, WidgetKind kind) {
    // Without a layout its own line said why.
    return lookUpUnder(root_, uses_.find(path), std::string("\"") + path + "\"", path, kind,
                       "the layout");
}

engine::Widget* ScreenBase::lookUpInRow(engine::Widget* row, const char* path, WidgetKind kind) {
    const std::string quoted = std::string("row widget \"") + path + "\"";
    // Reported here because lookUpUnder() returns null without a word when it has nothing to
    // search.
    if (!row) reportOnce(quoted, quoted + ": no row");
    return lookUpUnder(row, uses_.findInRow(path), quoted, path, kind, "the row");
}

engine::Widget* ScreenBase::lookUpUnder(engine::Widget* under, const WidgetUse* declared,
                                        const std::string& quoted, const char* path,
                                        WidgetKind kind, const char* underName) {
    // A missing declaration is logged but the search goes on. A declaration of another kind ends
    // it with null, unless the caller asked for a plain Widget, which fits any declared kind.
    if (!declared) {
        reportOnce(quoted, quoted + " is not declared");
    } else if (declared->kind != kind && kind != WidgetKind::Widget) {
        reportOnce(quoted, quoted + " is declared " + widgetKindName(declared->kind) +
                               " but bound as " + widgetKindName(kind));
        return nullptr;
    }
    if (!under) return nullptr;
    std::string problem;
    // A caller asking for a plain Widget still gets the declared kind checked: a path declared as
    // Button must lead to a Button.
    engine::Widget* widget =
        resolve(under, path, declared && kind == WidgetKind::Widget ? declared->kind : kind,
                problem, underName);
    if (!widget) reportOnce(quoted, quoted + ": " + problem);
    return widget;
}

// An undeclared id is logged at each call, yet its text is still returned. If both a number and a
// word are given, the number is used.
std::string ScreenBase::textFor(int id, const int* number, const std::string* word) {
    bool declared = false;
    for (int text : uses_.texts) declared = declared || text == id;
    if (!declared) report("text " + std::to_string(id) + " is not declared");
    const TovaData* data = TovaData::getCData();
    if (number) return data->getTextByIdWithIntValue(id, *number);
    if (word) return data->getTextByIdWithStrValue(id, *word);
    return data->getTextById(id);
}

void ScreenBase::entered() {
    if (enteredOnce_) return;
    // Set before the hook runs, so a hook that causes another entry does not start itself again.
    enteredOnce_ = true;
    if (enterHook()) enterHook()(*this);
}

// The observers go first so that no notification reaches a screen whose widgets are being let go.
// The cache purges come last, since they only drop what the released widgets no longer use.
void ScreenBase::tearDown(engine::Ref* self) {
    engine::NotificationCenter::getInstance()->removeAllObservers(self);
    for (const auto& held : standIns_) held.second->release();
    standIns_.clear();
    if (touchGroup_) touchGroup_->clear();
    // What this screen showed and nothing else holds goes with it. The parsed layouts stay for
    // the screens shown again (the layout reader forgets them when the search paths change). The
    // layout animations are not purged: the next screen is built before this one goes, and its
    // animations would go with a purge (a layout's set lets go of its widgets when its root goes,
    // and the next load of the layout replaces it).
    engine::SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    // Runs after the sprite frames are purged, because a cached frame holds its texture and would
    // keep it in use.
    engine::TextureCache::getInstance()->removeUnusedTextures();
    engine::SceneReader::getInstance()->purge();
}

}  // namespace tova
