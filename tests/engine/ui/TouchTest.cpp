/*
 * Sends touches at screen points and checks which widget receives them and in which phases. The
 * fixture's buttons append "name:phase" to a shared list, so comparing that list shows both who
 * got a touch and that nobody else did. A touch belongs to the widget hit when it began: later
 * moves and the release go to that widget even from outside its area, and the place of the release
 * decides between ended and cancelled. The later tests cover lifetime, where a handler, action or
 * timer removes the very widgets it is called from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "engine/ui/UiTestSupport.h"
#include "scene/SpriteFrameCache.h"
#include "scene/Transition.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/TouchDispatcher.h"
#include "ui/TouchGroup.h"

using namespace engine;
using namespace engine::test;

namespace {

// Gives the phase part of the logged events. The switch has no default, so a compiler can warn
// when a phase is added without a name, and the final return covers values outside the
// enumeration.
const char* phaseName(TouchEventType type) {
    switch (type) {
        case TouchEventType::Began:
            return "began";
        case TouchEventType::Moved:
            return "moved";
        case TouchEventType::Ended:
            return "ended";
        case TouchEventType::Canceled:
            return "cancelled";
    }
    return "?";
}

class TouchTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        scene_ = runScene();
    }

    // Groups of equal z lie in the order they were added, the later one on top.
    TouchGroup* group(int z = 0) {
        TouchGroup* g = TouchGroup::create();
        scene_->addChild(g, z);
        return g;
    }

    // A button of the given size centred on `centre`, logging "name:phase".
    Button* button(Node* parent, const std::string& name, Vec2 centre, Size size = Size(80, 40)) {
        Button* b = Button::create();
        b->setName(name);
        b->setSize(size);
        b->setPosition(centre);
        // The name is captured by value, as the argument may be a temporary that is gone before
        // the first touch.
        b->addTouchEventListener([this, name](Ref*, TouchEventType type) {
            events_.push_back(name + ":" + phaseName(type));
        });
        parent->addChild(b);
        return b;
    }

    TouchDispatcher* touches() { return TouchDispatcher::getInstance(); }

    // A press and release at one point without a move between, so the taker logs exactly began and
    // ended.
    void tapAt(Vec2 point) {
        touches()->touchBegan(point);
        touches()->touchEnded(point);
    }

    Scene* scene_ = nullptr;
    std::vector<std::string> events_;
};

TEST_F(TouchTest, TopmostTouchableWidgetTakesTheTouchAndSwallowsIt) {
    struct Case {
        const char* what;
        // Runs after both buttons are in place and before the tap, and changes the one thing the
        // case is about.
        std::function<void(TouchGroup* lower, TouchGroup* upper, Button* below, Button* above)>
            setup;
        const char* taker;
    };
    // At (100, 100) with 80 by 40 points, both buttons cover x 60 to 140 and y 80 to 120. The late
    // button, centred on (120, 100), covers x 80 to 160. The tap at (110, 105) lies in all three,
    // so only the rule under test can decide who takes it.
    const Case cases[] = {
        {"the later group is on top", [](TouchGroup*, TouchGroup*, Button*, Button*) {}, "above"},
        {"a group with touch off lets it through",
         [](TouchGroup*, TouchGroup* upper, Button*, Button*) { upper->setTouchEnabled(false); },
         "below"},
        {"a widget with touch off lets it through",
         [](TouchGroup*, TouchGroup*, Button*, Button* above) { above->setTouchEnabled(false); },
         "below"},
        {"an invisible widget lets it through",
         [](TouchGroup*, TouchGroup*, Button*, Button* above) { above->setVisible(false); },
         "below"},
        {"a disabled widget lets it through",
         [](TouchGroup*, TouchGroup*, Button*, Button* above) { above->setEnabled(false); },
         "below"},
        {"a higher z-order puts the first group on top",
         [](TouchGroup* lower, TouchGroup*, Button*, Button*) { lower->setZOrder(5); }, "below"},
        {"a later sibling in the same group is on top",
         [this](TouchGroup* lower, TouchGroup* upper, Button*, Button*) {
             // With the upper group out of the way, the late button competes only with the older
             // one in its own group.
             upper->setTouchEnabled(false);
             button(lower, "late", Vec2(120, 100));
         },
         "late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the groups of the case before, which would otherwise lie under the new ones and
        // could take the touch.
        scene_->removeAllChildren();
        events_.clear();
        TouchGroup* lower = group();
        TouchGroup* upper = group();
        Button* below = button(lower, "below", Vec2(100, 100));
        Button* above = button(upper, "above", Vec2(100, 100));
        c.setup(lower, upper, below, above);
        tapAt(Vec2(110, 105));
        const std::string taker = c.taker;
        // Comparing the whole list also shows that the touch was swallowed: a second taker would
        // add entries.
        EXPECT_EQ(events_, (std::vector<std::string>{taker + ":began", taker + ":ended"}));
    }
}

TEST_F(TouchTest, DisabledPanelKeepsTouchesFromItsChildrenAndMissesPassThrough) {
    TouchGroup* g = group();
    Button* below = button(g, "below", Vec2(100, 100));
    Layout* panel = Layout::create();
    panel->setSize(Size(200, 200));
    g->addChild(panel);
    button(panel, "inside", Vec2(100, 100));
    // The panel was added last and covers the point, so its button would win. Disabling the parent
    // takes the button out as well, though the button itself is still enabled.
    panel->setEnabled(false);
    tapAt(Vec2(100, 100));
    EXPECT_EQ(events_, (std::vector<std::string>{"below:began", "below:ended"}));
    EXPECT_EQ(touches()->findTouchTarget(Vec2(100, 100)), below);

    events_.clear();
    button(g, "empty", Vec2(500, 500), Size(0, 0));       // no area, so never hit
    EXPECT_FALSE(touches()->touchBegan(Vec2(500, 500)));  // nothing there
    // A release whose touch hit nothing at its start is delivered to nobody.
    touches()->touchEnded(Vec2(500, 500));
    EXPECT_TRUE(events_.empty());
}

TEST_F(TouchTest, FourPhasesEndedInsideCancelledOutside) {
    // Frames without a texture are enough, since the test looks only at the picture names and
    // sizes.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(nullptr, 0, 0, 8, 8),
                                                    "up.png");
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(nullptr, 0, 0, 8, 8),
                                                    "down.png");
    Button* b = button(group(), "b", Vec2(100, 100));
    b->loadTextures("up.png", "down.png", "", TextureSource::Frame);
    ASSERT_EQ(b->getSize(), Size(80, 40));  // a set size holds over the picture's

    touches()->touchBegan(Vec2(100, 100));
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(b->getShownPicture().getName(), "down.png");
    // Far outside the button, yet the move is still logged for it; only the highlight goes.
    touches()->touchMoved(Vec2(300, 300));
    EXPECT_FALSE(b->isHighlighted());
    touches()->touchMoved(Vec2(120, 110));
    // Back inside x 60 to 140 and y 80 to 120, so the earlier trip outside does not matter and the
    // release counts as ended.
    touches()->touchEnded(Vec2(120, 110));
    EXPECT_EQ(b->getShownPicture().getName(), "up.png");
    EXPECT_EQ(b->getTouchStartPos(), Vec2(100, 100));
    EXPECT_EQ(b->getTouchMovePos(), Vec2(120, 110));

    touches()->touchBegan(Vec2(100, 100));
    touches()->touchMoved(Vec2(300, 300));
    touches()->touchEnded(Vec2(300, 300));

    touches()->touchBegan(Vec2(100, 100));
    // The point is inside the button, but a touch taken away is cancelled wherever it is.
    touches()->touchCancelled(Vec2(100, 100));  // taken away by the platform
    EXPECT_EQ(events_,
              (std::vector<std::string>{"b:began", "b:moved", "b:moved", "b:ended", "b:began",
                                        "b:moved", "b:cancelled", "b:began", "b:cancelled"}));
    // Each of the three touches has let go of the button at its end.
    EXPECT_EQ(touches()->getTouchedWidget(), nullptr);
}

TEST_F(TouchTest, RotatedParentsAreHonouredForHitsAndReleases) {
    TouchGroup* g = group();
    Layout* fan = Layout::create();
    fan->setSize(Size(200, 100));
    fan->setAnchorPoint(Vec2(0.5f, 0.5f));
    fan->setPosition(Vec2(320, 480));
    fan->setRotation(90);  // clockwise: the panel's +x points down the screen
    g->addChild(fan);
    // 50 points right of the panel's centre in its own space: 50 points below it on screen.
    Button* card = button(fan, "card", Vec2(50, 0), Size(40, 20));

    EXPECT_EQ(touches()->findTouchTarget(Vec2(370, 480)), nullptr);  // where it would be unrotated
    // Turned by 90 degrees, the card's 40 by 20 points cover x 310 to 330 and y 410 to 450 on
    // screen.
    EXPECT_EQ(touches()->findTouchTarget(Vec2(320, 430)), card);
    const Vec2 centre = TouchDispatcher::worldCentreOf(card);
    EXPECT_NEAR(centre.x, 320, 1e-3);
    EXPECT_NEAR(centre.y, 430, 1e-3);

    touches()->touchBegan(Vec2(320, 430));
    // (325, 412) would miss an unrotated card, which would reach down only to y 420.
    touches()->touchEnded(Vec2(325, 412));  // inside the rotated rectangle only
    touches()->touchBegan(Vec2(320, 430));
    touches()->touchEnded(Vec2(340, 430));  // inside the unrotated width, outside the rotated one
    EXPECT_EQ(events_, (std::vector<std::string>{"card:began", "card:ended", "card:began",
                                                 "card:cancelled"}));
}

TEST_F(TouchTest, ClippingPanelCutsOffChildrenOutsideIt) {
    TouchGroup* g = group();
    Layout* panel = Layout::create();
    panel->setSize(Size(100, 100));
    g->addChild(panel);
    Button* outside = button(panel, "outside", Vec2(150, 50), Size(40, 40));
    // Without clipping a child can be hit outside its parent: the button covers x 130 to 170 while
    // the panel ends at 100.
    EXPECT_EQ(touches()->findTouchTarget(Vec2(150, 50)), outside);
    panel->setClippingEnabled(true);
    EXPECT_EQ(touches()->findTouchTarget(Vec2(150, 50)), nullptr);
}

TEST_F(TouchTest, NoTouchesDuringATransition) {
    button(group(), "old", Vec2(100, 100));
    Scene* next = Scene::create();
    TouchGroup* nextGroup = TouchGroup::create();
    next->addChild(nextGroup);
    button(nextGroup, "new", Vec2(100, 100));
    director()->replaceScene(TransitionCrossFade::create(0.5f, next));
    // One frame starts the transition, which lasts 0.5 s, so the touch below falls in the middle
    // of it.
    frames(1);
    ASSERT_TRUE(director()->isInTransition());
    // Both scenes have a button at this point, so a refusal can only come from the transition.
    EXPECT_FALSE(touches()->touchBegan(Vec2(100, 100)));
    touches()->touchEnded(Vec2(100, 100));
    // 40 frames are about 0.65 s, enough for the transition to finish. From here on scene_ is no
    // longer the running scene, and the test does not use it again.
    frames(40);
    ASSERT_FALSE(director()->isInTransition());
    EXPECT_TRUE(touches()->tap("new"));
    EXPECT_EQ(events_, (std::vector<std::string>{"new:began", "new:ended"}));
}

TEST_F(TouchTest, HandlerMayRemoveItsOwnWidgetAndMemberHandlersWork) {
    struct Screen {
        int ended = 0;
        void onTouch(Ref* sender, TouchEventType type) {
            // Began also reaches this handler. Acting on it would remove the button before the
            // touch was over.
            if (type != TouchEventType::Ended) return;
            ++ended;
            static_cast<Node*>(sender)->removeFromParent();
        }
    } screen;
    TouchGroup* g = group();
    Layout* panel = Layout::create();
    panel->setName("panel");
    panel->setSize(Size(640, 960));
    g->addWidget(panel);
    Button* close = Button::create();
    close->setName("close");
    close->setSize(Size(50, 50));
    close->setPosition(Vec2(300, 300));
    close->addTouchEventListener(&screen, &Screen::onTouch);
    panel->addChild(close);

    EXPECT_EQ(touches()->findWidget("panel/close"), close);
    EXPECT_EQ(touches()->findWidget("panel/none"), nullptr);
    // A path goes on past a first part under which the rest is missing: a screen's "panel" in a
    // group above does not hide another screen's.
    TouchGroup* above = TouchGroup::create();
    // The z of 1 puts this group over the first one, so a search from the top meets its "panel"
    // first.
    g->getParent()->addChild(above, 1);
    Layout* cover = Layout::create();
    cover->setName("panel");
    above->addWidget(cover);
    EXPECT_EQ(touches()->findWidget("panel"), cover);
    EXPECT_EQ(touches()->findWidget("panel/close"), close);
    above->removeFromParent();
    EXPECT_TRUE(touches()->tap("panel/close"));
    EXPECT_EQ(screen.ended, 1);
    EXPECT_EQ(panel->getChildrenCount(), 0u);
    // The first tap removed the button, so the path leads nowhere and tap() reports that nothing
    // was touched.
    EXPECT_FALSE(touches()->tap("panel/close"));
}

TEST_F(TouchTest, WidgetRemovedWhileHeldGetsNothingMore) {
    TouchGroup* g = group();
    Button* b = button(g, "b", Vec2(100, 100));
    touches()->touchBegan(Vec2(100, 100));
    // Removed between press and release. The move and release that follow must not reach the
    // listener, and the test itself does not touch b again.
    b->removeFromParent();
    touches()->touchMoved(Vec2(100, 100));
    touches()->touchEnded(Vec2(100, 100));
    EXPECT_EQ(events_, (std::vector<std::string>{"b:began"}));
}

// A dialog layer that removes itself from one of its children's calls and then goes on with its
// next statements, as the game's dialogs do.
class ClosingLayer : public Layer {
public:
    static ClosingLayer* create(std::vector<std::string>* log) {
        // The log is set before init() runs, because the destructor writes through it without a
        // null check.
        auto* layer = new ClosingLayer();
        layer->log_ = log;
        return autoreleasedOrNull(layer, layer->init());
    }
    ~ClosingLayer() override { log_->push_back("destroyed"); }
    // Removal drops the parent's hold on the layer. If that destroyed it at once, the next line
    // would read label_ from freed memory, so whoever makes the call has to keep the layer alive
    // until it returns.
    void closeSelf() {
        removeFromParentAndCleanup(true);
        log_->push_back(label_ + " after removal");  // reads a member of the removed layer
    }
    void onTouch(Ref*, TouchEventType type) {
        if (type == TouchEventType::Ended) closeSelf();
    }

private:
    // Not owned: the list must outlive the layer, whose destructor still writes to it.
    std::vector<std::string>* log_ = nullptr;
    std::string label_ = "closed";
};

TEST_F(TouchTest, ALayerRemovedFromItsChildsCallLivesUntilTheCallReturns) {
    enum class Way { TouchHandler, CallAction, CallActionWithNode, Timer };
    // The same closing is set off from a touch listener, an action inside a sequence, an action
    // that passes its node, and a timer. In each case the call comes from the button, which is
    // inside the layer being removed.
    for (Way way : {Way::TouchHandler, Way::CallAction, Way::CallActionWithNode, Way::Timer}) {
        SCOPED_TRACE(int(way));
        // Declared before the layer and checked after its destruction, so the pointer held by the
        // layer stays valid.
        std::vector<std::string> lifeLog;
        ClosingLayer* layer = ClosingLayer::create(&lifeLog);
        TouchGroup* g = TouchGroup::create();
        layer->addChild(g);
        scene_->addChild(layer);
        Layout* panel = Layout::create();
        panel->setSize(Size(640, 960));
        g->addWidget(panel);
        Button* close = Button::create();
        close->setName("close");
        close->setSize(Size(50, 50));
        close->setPosition(Vec2(300, 300));
        panel->addChild(close);
        switch (way) {
            case Way::TouchHandler:
                close->addTouchEventListener(layer, &ClosingLayer::onTouch);
                EXPECT_TRUE(touches()->tap("close"));
                break;
            case Way::CallAction:
                // The lambdas capture the bare pointer and take no reference, so nothing in the
                // test prolongs the layer's life. Removal with clean-up also stops the very action
                // that is making the call.
                close->runAction(Sequence::create(
                    {DelayTime::create(0.1f), CallFunc::create([layer] { layer->closeSelf(); })}));
                break;
            case Way::CallActionWithNode:
                close->runAction(CallFuncN::create([layer](Node*) { layer->closeSelf(); }));
                break;
            case Way::Timer:
                close->scheduleOnce([layer](float) { layer->closeSelf(); }, 0.05f, "close");
                break;
        }
        // Ten frames reach about 0.15 s, past both the delay of 0.1 s and the timer of 0.05 s, and
        // leave time for the layer to be freed.
        frames(10);
        // The order is the point: the call finishes first and destruction follows, exactly once. A
        // leaked layer would leave out the second entry.
        EXPECT_EQ(lifeLog, (std::vector<std::string>{"closed after removal", "destroyed"}));
        EXPECT_EQ(scene_->getChildrenCount(), 0u);
    }
}

}  // namespace
