#pragma once

// The screen framework: every screen of the game is a layer built from its layout, and this is
// the one way it does so.
//
// A screen
//   - declares, once, each widget it binds as a constant carrying the widget's path and kind
//     (WidgetAt<engine::Button> kOk{"img_zhong/Btn_ok"}), and lists those constants, the layout
//     it loads, the rows of its lists with the widgets in a row, and the interface texts it shows
//     in a ScreenUses next to the class;
//   - derives from Screen<GlobeLayer> (or Screen<HeartbeatLayer> for one that keeps the
//     connection alive) and hands its declaration to the base;
//   - observes notifications with observe() in its constructor; they are removed when it goes;
//   - in init() calls buildLayout() (and returns false when it fails: the screen is then not
//     made), then bind(k) for each widget, bindIn(row, k) for a widget in a list row, and
//     onTouchEnded(k, handler) for what is tapped. A path is a path of names from the layout root
//     (or the row): "img_zhong/Btn_login" is "Btn_login" searched depth first under "img_zhong",
//     which is searched depth first under the root;
//   - shows interface texts with text(id).
//
// A widget that is missing, of another kind, or not declared logs one line naming the screen, the
// layout and the path, and bind() answers a stand-in of the declared kind: hidden, untouchable and
// on no layout, so the screen's code never checks for null and the guide lays no overlay over it.
// The content checker (shell/ContentCheck.h), which the content test runs, holds every declaration
// of screenUses() against the layouts in content/ and the text table, so such a line never reaches
// a player.
//
// Example (MotaiDialog here and the entry-flow screens of src/shell/ follow it):
//
//     // Hello.h
//     class Hello : public Screen<GlobeLayer> {
//     public:
//         static const ScreenUses kUses;
//         static Hello* create() { return engine::createAutoreleased<Hello>(); }
//         Hello();
//         bool init() override;
//     private:
//         void okTouch(engine::Ref* sender);
//         void refresh(engine::Ref* object);
//         engine::Label* title_ = nullptr;
//     };
//
//     // Hello.cpp
//     namespace {
//     constexpr WidgetAt<engine::Label> kTitle{"img_zhong/Lab_title"};
//     constexpr WidgetAt<engine::Button> kOk{"img_zhong/Btn_ok"};
//     }  // namespace
//     const ScreenUses Hello::kUses = {
//         "Hello", "hello/hello.csb",
//         {kTitle, kOk},
//         {1001},  // interface texts
//         {},      // layout animations it plays
//     };
//     Hello::Hello() : Screen(kUses) { observe("refresh_hello", &Hello::refresh); }
//     bool Hello::init() {
//         if (!Screen::init() || !buildLayout()) return false;
//         title_ = bind(kTitle);
//         title_->setText(text(1001));
//         onTouchEnded(kOk, &Hello::okTouch);
//         return true;
//     }
//
// Then add &Hello::kUses to screenUses() (src/shell/ScreenList.cpp) and the layout to content/.

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/NotificationCenter.h"
#include "ui/GlobeLayer.h"
#include "ui/Widget.h"

namespace engine {
class Button;
class ImageView;
class Label;
class LabelAtlas;
class BitmapFontLabel;
class Layout;
class ListView;
class LoadingBar;
class PageView;
class ScrollView;
class Slider;
class TextField;
class TouchGroup;
}  // namespace engine

namespace tova {

// The kind a bound widget must be (its class or a class derived from it).
enum class WidgetKind {
    Widget,
    Layout,
    ImageView,
    Button,
    Label,
    LabelAtlas,
    BitmapFontLabel,
    LoadingBar,
    Slider,
    TextField,
    ListView,
    PageView,
    ScrollView,
};
const char* widgetKindName(WidgetKind kind);
bool widgetIsKind(const engine::Widget* widget, WidgetKind kind);

template <class W>
constexpr WidgetKind widgetKindOf();

// One widget a screen binds: its path of names from the layout root ("a/b/c") and its kind.
struct WidgetUse {
    const char* path;
    WidgetKind kind;
};

// One widget a screen binds, declared once as a constant: its path (from the layout root, or from
// the row for a widget in a list row) and, by its type, its kind. The declaration lists the
// constant and bind() takes it, so neither the path nor the kind is written twice:
//     constexpr WidgetAt<engine::Button> kOk{"img_zhong/Btn_ok"};
// A widget of a game class (a card button) names the engine kind it is checked as:
//     constexpr WidgetAt<TovaCardBtn, WidgetKind::Button> kCard{"Btn_card"};
template <class W, WidgetKind K = widgetKindOf<W>()>
struct WidgetAt {
    const char* path;
    constexpr operator WidgetUse() const { return {path, K}; }
};

// The widgets a screen finds inside each row of a list (or each copy of a repeated panel): the
// row's model in the layout and the widgets under a row, each by its path from the row.
struct RowUse {
    const char* path;                // the row's model, by its path from the layout root
    std::vector<WidgetUse> widgets;  // every widget it binds in a row, by its path from the row
    int copies = 0;                  // 0: one model; n: n copies, `path` holding "%d" for 0..n-1

    const WidgetUse* find(const std::string& widgetPath) const;
    // The model's path for copy `index` ("%d" filled; `path` itself for a single model).
    std::string pathOf(int index) const;
};

// What a screen uses of its content, declared once beside the class.
struct ScreenUses {
    const char* screen;                   // the class name, as the events and logs name it
    const char* layout;                   // the layout file it loads
    std::vector<WidgetUse> widgets;       // every widget it binds by path
    std::vector<int> texts;               // every interface text id it shows
    std::vector<const char*> animations;  // the layout animations of its layout it plays
    std::vector<RowUse> rows = {};        // the list rows it fills, and what it binds in them

    const WidgetUse* find(const std::string& path) const;
    // The row widget declared at `path` in any of the rows.
    const WidgetUse* findInRow(const std::string& path) const;
};

// Every screen's declaration, for the content test and the tools.
const std::vector<const ScreenUses*>& screenUses();

// The non-template half of a screen: the layout, the lookups, the texts and the hooks.
class ScreenBase {
public:
    virtual ~ScreenBase();
    ScreenBase(const ScreenBase&) = delete;
    ScreenBase& operator=(const ScreenBase&) = delete;

    const ScreenUses& uses() const { return uses_; }
    const char* screenName() const { return uses_.screen; }
    // The layout's root and the touch group holding it; null before buildLayout() (or when the
    // layout could not be read).
    engine::Widget* layoutRoot() const { return root_; }
    engine::TouchGroup* touchGroup() const { return touchGroup_; }
    // Lines logged by this screen's lookups (missing, wrong kind or undeclared widgets, undeclared
    // texts); screen tests expect 0.
    int problems() const { return problems_; }
    // Whether `widget` is one of the detached stand-ins bind() gave for a missing widget.
    bool isStandIn(const engine::Widget* widget) const;

    // The widget at `path` under `root` (names separated by "/", each searched depth first under
    // the one before, by its name or else by the name the layout gave it) if it is of `kind`;
    // otherwise null and `problem` says why, calling `root` by `rootName` ("the layout", "the
    // row").
    static engine::Widget* resolve(engine::Widget* root, const std::string& path, WidgetKind kind,
                                   std::string& problem, const char* rootName = "the layout");
    // The screen a layer is, or null.
    static ScreenBase* of(engine::Node* node);
    // A button's three pictures from the sprite-frame cache ("" keeps none); nothing for a button
    // the layout lacks.
    static void loadFrames(engine::Button* button, const char* normal, const char* pressed,
                           const char* disabled);

    // Called with every screen layer the first time it enters a scene (the headless player's
    // "layer" events). One hook for the process; an empty function removes it.
    using EnterHook = std::function<void(ScreenBase& screen)>;
    static void setEnterHook(EnterHook hook);

protected:
    explicit ScreenBase(const ScreenUses& uses) : uses_(uses) {}

    bool buildLayoutInto(engine::Layer* self);
    bool addBackdropInto(engine::Layer* self, const char* layout);
    engine::Widget* lookUp(const char* path, WidgetKind kind);
    engine::Widget* lookUpInRow(engine::Widget* row, const char* path, WidgetKind kind);
    // The stand-in kept for `path` that is a W, or null; keepStandIn() holds a new one.
    engine::Widget* standInFor(const std::string& key, bool (*isW)(const engine::Widget*)) const;
    engine::Widget* keepStandIn(const std::string& key, engine::Widget* widget);
    std::string textFor(int id, const int* number = nullptr, const std::string* word = nullptr);
    void entered();
    void tearDown(engine::Ref* self);
    void report(const std::string& what);

private:
    // The declared widget at `path` under `under` (called `underName` in the lines logged).
    engine::Widget* lookUpUnder(engine::Widget* under, const WidgetUse* declared,
                                const std::string& quoted, const char* path, WidgetKind kind,
                                const char* underName);
    // One line per problem and path: a lookup made again (for every row) says it once.
    void reportOnce(const std::string& key, const std::string& what);

    const ScreenUses& uses_;
    engine::TouchGroup* touchGroup_ = nullptr;  // a child of the layer
    engine::Widget* root_ = nullptr;            // held by the touch group
    int problems_ = 0;
    bool enteredOnce_ = false;
    std::set<std::string> reported_;
    std::vector<std::pair<std::string, engine::Widget*>> standIns_;  // held (retained)
};

// A screen over one of the layer bases (GlobeLayer, HeartbeatLayer).
template <class Base = GlobeLayer>
class Screen : public Base, public ScreenBase {
public:
    // The hook hears of a screen before of the screens it holds.
    void onEnter() override {
        entered();
        Base::onEnter();
    }

protected:
    explicit Screen(const ScreenUses& uses) : ScreenBase(uses) {}
    ~Screen() override { tearDown(this); }

    // Loads the declared layout into a touch group added to this layer. False (after one log
    // line) when the layout cannot be read: init() then returns false, so the screen is not shown
    // (every caller of create() leaves a null screen out).
    [[nodiscard]] bool buildLayout() { return buildLayoutInto(this); }
    // Lays the layout `backdrop` (a blurred full-window panel, no widget of it is bound) under
    // the screen's own layout in the same touch group: the backdrop at z-order 1, the layout at 2.
    // Call after buildLayout(). False (after one log line) when it cannot be read.
    bool addBackdrop(const char* backdrop) { return addBackdropInto(this, backdrop); }

    // The declared widget at `path`, or null (logged) when it is missing, not a W or undeclared.
    template <class W>
    W* bind(const char* path) {
        return dynamic_cast<W*>(lookUp(path, widgetKindOf<W>()));
    }

    // The widget `at` declares. Never null: when the layout lacks it (or it is of another kind) the
    // screen logs that once and answers a stand-in of the declared kind that it owns, detached
    // from the layout, hidden and untouchable, so the screen's code needs no null checks and
    // nothing of it reaches the player (the guide lays no hole over it).
    template <class W, WidgetKind K>
    W* bind(const WidgetAt<W, K>& at) {
        if (auto* widget = dynamic_cast<W*>(lookUp(at.path, K))) return widget;
        return standIn<W>(at.path);
    }
    // The widget `at` declares in one row of a list (or one copy of a repeated panel), searched
    // under `row`; a stand-in as above when the row lacks it.
    template <class W, WidgetKind K>
    W* bindIn(engine::Widget* row, const WidgetAt<W, K>& at) {
        if (auto* widget = dynamic_cast<W*>(lookUpInRow(row, at.path, K))) return widget;
        return standIn<W>(std::string("row ") + at.path);
    }

    // Binds a button (or any widget) at `path` and calls `handler` when a touch on it ends; the
    // widget, or null.
    template <class T>
    engine::Widget* onTouchEnded(const char* path, void (T::*handler)(engine::Ref*)) {
        engine::Widget* widget = lookUp(path, WidgetKind::Widget);
        onTouchEnded(widget, handler);
        return widget;
    }
    // Binds the widget `at` declares and calls `handler` when a touch on it ends; the widget.
    template <class W, WidgetKind K, class T>
    W* onTouchEnded(const WidgetAt<W, K>& at, void (T::*handler)(engine::Ref*)) {
        W* widget = bind(at);
        onTouchEnded(static_cast<engine::Widget*>(widget), handler);
        return widget;
    }
    // Calls `handler` when a touch on `widget` (a row's button, say) ends; nothing for null. The
    // one place a screen tells the end of a touch from its other phases.
    template <class T>
    void onTouchEnded(engine::Widget* widget, void (T::*handler)(engine::Ref*)) {
        if (!widget) return;
        T* self = static_cast<T*>(this);
        widget->addTouchEventListener(
            [self, handler](engine::Ref* sender, engine::TouchEventType type) {
                if (type == engine::TouchEventType::Ended) (self->*handler)(sender);
            });
    }

    // Observes `name` for as long as the screen lives.
    template <class T>
    void observe(const std::string& name, void (T::*handler)(engine::Ref*)) {
        engine::NotificationCenter::getInstance()->addObserver(static_cast<T*>(this), handler,
                                                               name);
    }

    // The interface text `id` (declared in the screen's uses), or that text with its "%d" or "%s"
    // filled.
    std::string text(int id) { return textFor(id); }
    std::string text(int id, int value) { return textFor(id, &value, nullptr); }
    std::string text(int id, const std::string& value) { return textFor(id, nullptr, &value); }

private:
    template <class W>
    W* standIn(const std::string& key) {
        if (engine::Widget* held = standInFor(key, [](const engine::Widget* widget) {
                return dynamic_cast<const W*>(widget) != nullptr;
            }))
            return static_cast<W*>(held);
        return static_cast<W*>(keepStandIn(key, W::create()));
    }
};

template <class W>
constexpr WidgetKind widgetKindOf() {
    using namespace engine;
    if constexpr (std::is_same_v<W, Layout>)
        return WidgetKind::Layout;
    else if constexpr (std::is_same_v<W, ImageView>)
        return WidgetKind::ImageView;
    else if constexpr (std::is_same_v<W, Button>)
        return WidgetKind::Button;
    else if constexpr (std::is_same_v<W, Label>)
        return WidgetKind::Label;
    else if constexpr (std::is_same_v<W, LabelAtlas>)
        return WidgetKind::LabelAtlas;
    else if constexpr (std::is_same_v<W, BitmapFontLabel>)
        return WidgetKind::BitmapFontLabel;
    else if constexpr (std::is_same_v<W, LoadingBar>)
        return WidgetKind::LoadingBar;
    else if constexpr (std::is_same_v<W, Slider>)
        return WidgetKind::Slider;
    else if constexpr (std::is_same_v<W, TextField>)
        return WidgetKind::TextField;
    else if constexpr (std::is_same_v<W, ListView>)
        return WidgetKind::ListView;
    else if constexpr (std::is_same_v<W, PageView>)
        return WidgetKind::PageView;
    else if constexpr (std::is_same_v<W, ScrollView>)
        return WidgetKind::ScrollView;
    else
        return WidgetKind::Widget;
}

}  // namespace tova
