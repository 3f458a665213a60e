/*
 * Drives the container widgets in two ways: by direct calls, comparing positions and sizes with
 * numbers worked out by hand, and by touches sent through the dispatcher to widgets in a
 * TouchGroup of a running scene. Y points up and scrolled content starts at its top, so an inner
 * area taller than its view begins at a negative y. A drag on a child widget also reaches the list
 * or page view around it, which may scroll and then turns the child's release into a cancel.
 * Listeners append to vectors, and the tests compare whole sequences, order included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UiTestSupport.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"
#include "ui/TouchGroup.h"

using namespace engine;
using namespace engine::test;

namespace {

using ContainerTest = UiTest;

// The friend-row template of the social screens, cut down: a panel with a card button, a label
// and a hidden badge that has a child of its own.
Layout* rowModel() {
    // The frame has no texture, just a size of 60 by 40. It must be in the cache before the button
    // is made, which finds its pictures there by name and takes its size from them.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(nullptr, 0, 0, 60, 40),
                                                    "serverbg.png");
    Layout* row = Layout::create();
    row->setName("Panel_muban");
    row->setTag(7);
    row->setSize(Size(200, 50));
    Button* card = Button::create("serverbg.png", "serverbg.png", "", TextureSource::Frame);
    card->setName("Button_card");
    card->setCardId(1234);
    card->setPosition(Vec2(40, 25));
    row->addChild(card, 2, 11);
    Label* name = Label::create("nobody", "", 20);
    name->setName("Label_name");
    row->addChild(name);
    ImageView* badge = ImageView::create();
    badge->setName("Image_30");
    badge->setVisible(false);
    badge->addChild(ImageView::create());
    row->addChild(badge);
    return row;
}

std::vector<Vec2> positionsOf(const ListView* list) {
    std::vector<Vec2> positions;
    for (const Widget* item : list->getItems()) positions.push_back(item->getPosition());
    return positions;
}

// A default item is a deep copy of the model: a new widget with new children that carry over
// names, tags, order, card id, pictures, text and visibility. Changing the copy's label leaves the
// model's text alone, so one model can serve many rows.
TEST_F(ContainerTest, ItemModelCopiesKeepNamesTagsPicturesVisibilityAndChildren) {
    ListView* list = ListView::create();
    list->setSize(Size(200, 120));
    Layout* model = rowModel();
    list->setItemModel(model);
    list->pushBackDefaultItem();
    ASSERT_EQ(list->getItems().size(), 1u);
    Widget* item = list->getItem(0);
    ASSERT_NE(item, model);
    EXPECT_EQ(item->getName(), "Panel_muban");
    EXPECT_EQ(item->getTag(), 7);
    EXPECT_EQ(item->getSize(), Size(200, 50));
    auto* card = item->getChildByName<Button>("Button_card");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card, model->getChildByName("Button_card"));
    EXPECT_EQ(card->getTag(), 11);
    EXPECT_EQ(card->getZOrder(), 2);
    EXPECT_EQ(card->getCardId(), 1234);
    EXPECT_EQ(card->getPosition(), Vec2(40, 25));
    EXPECT_TRUE(card->getNormalPicture().isLoaded());
    EXPECT_EQ(card->getPressedPicture().getName(), "serverbg.png");
    EXPECT_EQ(card->getSize(), Size(60, 40));
    EXPECT_EQ(item->getChildByName<Label>("Label_name")->getText(), "nobody");
    Widget* badge = item->getChildByName("Image_30");
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());
    EXPECT_EQ(badge->getChildrenCount(), 1u);
    // Copies are independent of the model.
    item->getChildByName<Label>("Label_name")->setText("changed");
    EXPECT_EQ(model->getChildByName<Label>("Label_name")->getText(), "nobody");
}

TEST_F(ContainerTest, ListLaysItemsOutAgainAfterEveryInsertAndRemoval) {
    ListView* list = ListView::create();
    list->setSize(Size(200, 120));
    list->setItemsMargin(10);
    list->setItemModel(rowModel());
    for (int i = 0; i < 3; ++i) list->pushBackDefaultItem();
    // Copies carry the model's tag 7; tags of their own make it possible to follow the rows
    // through the changes below.
    for (int i = 0; i < 3; ++i) list->getItem(size_t(i))->setTag(i);
    // 3 rows of 50 with two margins: 170 high, first row at the top.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 170));
    // Y counts from the bottom: the first row sits at 170 - 50 = 120 and the next ones 50 + 10
    // lower each. After the insertion below, the height is 4 * 50 + 3 * 10 = 230 and the first row
    // moves up to 180.
    EXPECT_EQ(positionsOf(list), (std::vector<Vec2>{{0, 120}, {0, 60}, {0, 0}}));

    list->insertDefaultItem(0);
    list->getItem(0)->setTag(9);
    EXPECT_EQ(list->getInnerContainerSize().height, 230);
    EXPECT_EQ(positionsOf(list), (std::vector<Vec2>{{0, 180}, {0, 120}, {0, 60}, {0, 0}}));

    // A position the game sets holds until the next layout.
    list->getItem(2)->setPosition(Vec2(5, 5));
    EXPECT_EQ(list->getItem(2)->getPosition(), Vec2(5, 5));
    // Removing an item lays out the rest, so the row set to (5, 5) goes back to its computed
    // place.
    list->removeItem(0);
    std::vector<int> tags;
    for (Widget* item : list->getItems()) tags.push_back(item->getTag());
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(positionsOf(list), (std::vector<Vec2>{{0, 120}, {0, 60}, {0, 0}}));

    // A centred custom item (the transit station's rows) sits in the middle of the width.
    Button* row = Button::create();
    row->setSize(Size(100, 30));
    // Three rows of 50, this one of 30 and three margins of 10 make 210. The button's position is
    // its centre, hence x = 200 / 2 and y = 30 / 2, while the panels are placed by their lower
    // left corner.
    list->pushBackCustomItem(row);
    EXPECT_EQ(list->getIndex(row), 3);
    EXPECT_EQ(row->getPosition(), Vec2(100, 15));  // the bottom of a 210-point inner area

    // An item leaving by itself is no longer an item.
    list->getItem(1)->removeFromParent();
    EXPECT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(list->getItem(1)->getTag(), 2);

    // An index out of range is ignored or answered with null, and a widget that is not in the list
    // has index -1.
    list->removeItem(99);
    EXPECT_EQ(list->getItem(99), nullptr);
    EXPECT_EQ(list->getIndex(Button::create()), -1);
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getChildrenCount(), 0u);
    // The item model survives removeAllItems. The lone row is shorter than the view, so the inner
    // area keeps the view's 120 points and the row starts at 120 - 50 = 70.
    list->pushBackDefaultItem();
    EXPECT_EQ(positionsOf(list), (std::vector<Vec2>{{0, 70}}));  // one row at the top of the view
}

TEST_F(ContainerTest, ListItemsTakeTouchesWhereTheyAreLaidOut) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    ListView* list = ListView::create();
    list->setSize(Size(200, 100));
    list->setPosition(Vec2(100, 100));
    group->addWidget(list);
    std::vector<int> tapped;
    for (int i = 0; i < 4; ++i) {
        Button* row = Button::create();
        row->setSize(Size(200, 40));
        row->setTag(i);
        row->addTouchEventListener([&tapped](Ref* sender, TouchEventType type) {
            if (type == TouchEventType::Ended)
                tapped.push_back(static_cast<Node*>(sender)->getTag());
        });
        list->pushBackCustomItem(row);
    }
    EXPECT_TRUE(TouchDispatcher::getInstance()->tapWidget(list->getItem(1)));
    // Row 3 lies below the view (rows 0 and 1 fill its 100 points and most of row 2 shows).
    EXPECT_FALSE(TouchDispatcher::getInstance()->tapWidget(list->getItem(3)));
    // The four rows of 40 need 160 points and the view has 100. Row 3 spans 120 to 160 from the
    // top, so it takes no tap until the list shows its lower 100 points.
    list->jumpToBottom();
    EXPECT_TRUE(TouchDispatcher::getInstance()->tapWidget(list->getItem(3)));
    EXPECT_EQ(tapped, (std::vector<int>{1, 3}));
}

class PageViewTest : public UiTest {
protected:
    // Builds three pages as large as the view, tagged 0 to 2, and logs the new index in turns_ at
    // each turn. The view has no parent yet: the caller adds it to a group or finishes with it
    // before the autorelease pool is cleared. The listener refers to the fixture, which must
    // outlive it.
    PageView* pagesWithListener() {
        PageView* view = PageView::create();
        view->setSize(Size(300, 200));
        for (int i = 0; i < 3; ++i) {
            Layout* page = Layout::create();
            page->setSize(Size(300, 200));
            page->setTag(i);
            view->addPage(page);
        }
        view->addEventListener([this](Ref* sender, PageViewEventType type) {
            if (type == PageViewEventType::Turning)
                turns_.push_back(static_cast<PageView*>(sender)->getCurPageIndex());
        });
        return view;
    }
    std::vector<size_t> turns_;
};

TEST_F(PageViewTest, ScrollToPageTurnsAtOnceAndReportsEachChange) {
    PageView* view = pagesWithListener();
    ASSERT_EQ(view->getPages().size(), 3u);
    EXPECT_EQ(view->getCurPageIndex(), 0u);
    // Page i lies at (i - current) * 300, so page 1 starts at 300, and once page 2 is current page
    // 0 is at -600.
    EXPECT_EQ(view->getPage(1)->getPosition(), Vec2(300, 0));
    view->scrollToPage(2);
    EXPECT_EQ(view->getCurPageIndex(), 2u);
    EXPECT_EQ(view->getPage(2)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(view->getPage(0)->getPosition(), Vec2(-600, 0));
    view->scrollToPage(2);   // no change, no report
    view->scrollToPage(99);  // held to the last page
    view->scrollToPage(1);
    // The repeat of page 2 and the request for 99, which ends at page 2 as well, change nothing,
    // so two turns are logged.
    EXPECT_EQ(turns_, (std::vector<size_t>{2, 1}));
    // A centred page view still shows its current page over its own area.
    view->setAnchorPoint(Vec2(0.5f, 0.5f));
    view->setPosition(Vec2(320, 480));
    view->scrollToPage(1);
    // With the anchor in the middle, the view's lower left corner is (320 - 150, 480 - 100) =
    // (170, 380); the next page starts one width further right, at 470.
    const Vec2 corner = view->getPage(1)->convertToWorldSpace(Vec2());
    EXPECT_EQ(corner, Vec2(170, 380));
    EXPECT_EQ(view->getPage(2)->convertToWorldSpace(Vec2()), Vec2(470, 380));
    EXPECT_EQ(view->getPage(3), nullptr);

    // Removing a page after the current one keeps the index; removing the rest sets it to 0.
    // Neither is reported as a turn, as the final count of 2 shows.
    view->removePageAtIndex(2);
    EXPECT_EQ(view->getCurPageIndex(), 1u);
    view->removeAllPages();
    EXPECT_TRUE(view->getPages().empty());
    EXPECT_EQ(view->getCurPageIndex(), 0u);
    EXPECT_EQ(view->getChildrenCount(), 0u);
    view->scrollToPage(1);  // nothing to turn to
    EXPECT_EQ(turns_.size(), 2u);
}

// The game's page view: records the drag direction and never moves the pages.
class DirectionOnlyPageView : public PageView {
public:
    static DirectionOnlyPageView* create() { return createAutoreleased<DirectionOnlyPageView>(); }
    PageDragDirection direction() const { return dragDirection_; }

protected:
    // Replaces the base logic without calling it, so the pages stay put. The direction is that of
    // the latest step, not of the whole drag, because lastTouchX_ moves along with the finger:
    // from 100 to 200 gives +100 and Right, then on to 20 gives -180 and Left. A step of zero
    // leaves the direction as it was.
    void handleMoveLogic(const Vec2& worldPoint) override {
        const float x = convertToNodeSpace(worldPoint).x;
        const float offset = x - lastTouchX_;
        lastTouchX_ = x;
        if (offset < 0) dragDirection_ = PageDragDirection::Left;
        if (offset > 0) dragDirection_ = PageDragDirection::Right;
    }
};

TEST_F(PageViewTest, DraggingTurnsOnlyWhenScrollingIsAllowed) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    PageView* view = pagesWithListener();
    group->addWidget(view);
    TouchDispatcher* touches = TouchDispatcher::getInstance();
    auto drag = [touches](float fromX, float toX) {
        touches->touchBegan(Vec2(fromX, 100));
        touches->touchMoved(Vec2((fromX + toX) / 2, 100));
        touches->touchMoved(Vec2(toX, 100));
        touches->touchEnded(Vec2(toX, 100));
    };
    drag(250, 150);  // 100 points left: more than a quarter of the width
    EXPECT_EQ(view->getCurPageIndex(), 1u);
    drag(150, 100);  // 50 points: springs back
    EXPECT_EQ(view->getCurPageIndex(), 1u);
    EXPECT_EQ(view->getPage(1)->getPosition(), Vec2(0, 0));
    view->setCanScroll(false);
    drag(250, 50);
    EXPECT_EQ(view->getCurPageIndex(), 1u);
    EXPECT_EQ(turns_, (std::vector<size_t>{1}));

    // Takes the first view out of the group, so that the following touches reach the new one at
    // the same place.
    group->clear();
    DirectionOnlyPageView* own = DirectionOnlyPageView::create();
    own->setSize(Size(300, 200));
    own->addPage(Layout::create());
    own->addPage(Layout::create());
    group->addWidget(own);
    touches->touchBegan(Vec2(100, 100));
    touches->touchMoved(Vec2(200, 100));
    EXPECT_EQ(own->direction(), PageDragDirection::Right);
    touches->touchMoved(Vec2(20, 100));
    EXPECT_EQ(own->direction(), PageDragDirection::Left);
    touches->touchEnded(Vec2(20, 100));
    // The finger ended 80 points left of the press, more than a quarter of the width (75), yet the
    // view with its own move logic stays on page 0.
    EXPECT_EQ(own->getCurPageIndex(), 0u);
    EXPECT_EQ(own->getPage(0)->getPosition(), Vec2(0, 0));
}

// Phase names of a widget's touches, logged as "tag:phase".
void logPhases(Widget* widget, std::vector<std::string>* log) {
    // The listener keeps the bare pointer, so the log must outlive the widget's touches. The names
    // are indexed by the enum's value and must follow its order: began, moved, ended, cancelled.
    widget->addTouchEventListener([log](Ref* sender, TouchEventType type) {
        static const char* names[] = {"began", "moved", "ended", "cancelled"};
        log->push_back(std::to_string(static_cast<Node*>(sender)->getTag()) + ":" +
                       names[int(type)]);
    });
}

TEST_F(ContainerTest, ADragFromAListItemScrollsTheListAndCancelsTheItemsRelease) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    ListView* list = ListView::create();
    list->setSize(Size(200, 100));
    list->setPosition(Vec2(100, 100));
    group->addWidget(list);
    std::vector<std::string> events;
    for (int i = 0; i < 4; ++i) {
        Button* row = Button::create();
        row->setSize(Size(200, 40));
        row->setTag(i);
        logPhases(row, &events);
        list->pushBackCustomItem(row);
    }
    TouchDispatcher* touches = TouchDispatcher::getInstance();
    // The list's top edge is at y = 200 and rows are 40 high, so row 0 spans 160 to 200 and a
    // press at 180 hits its middle. The starting position is kept to measure the scroll against.
    const Vec2 top = list->getInnerContainerPosition();
    // A finger that trembles a little is still a tap on the row.
    touches->touchBegan(Vec2(200, 180));
    touches->touchMoved(Vec2(202, 183));
    touches->touchEnded(Vec2(202, 183));
    EXPECT_EQ(events, (std::vector<std::string>{"0:began", "0:moved", "0:ended"}));
    EXPECT_EQ(list->getInnerContainerPosition(), top);

    events.clear();
    touches->touchBegan(Vec2(200, 180));
    touches->touchMoved(Vec2(200, 190));
    touches->touchMoved(Vec2(200, 210));  // finger up by 30: the content follows
    EXPECT_EQ(list->getInnerContainerPosition(), top + Vec2(0, 30));
    EXPECT_EQ(touches->getTouchedWidget(), list->getItem(0));  // the row keeps the touch
    touches->touchEnded(Vec2(200, 210));  // on the row, which has moved with the finger
    // The row gets Cancelled in place of Ended although the finger is still on it, so a listener
    // that acts on Ended does not take a scroll for a tap.
    EXPECT_EQ(events, (std::vector<std::string>{"0:began", "0:moved", "0:moved", "0:cancelled"}));
}

TEST_F(PageViewTest, ADragFromAWidgetOnAPageRunsThePageViewsMoveAndReleaseLogic) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    PageView* view = pagesWithListener();
    group->addWidget(view);
    std::vector<std::string> events;
    Button* card = Button::create();
    card->setSize(Size(280, 180));
    // Placed by its centre, the card covers x from 10 to 290, so the press and both moves fall on
    // it and not on the bare page.
    card->setPosition(Vec2(150, 100));
    card->setTag(5);
    logPhases(card, &events);
    view->getPage(0)->addChild(card);
    TouchDispatcher* touches = TouchDispatcher::getInstance();
    touches->touchBegan(Vec2(250, 100));
    touches->touchMoved(Vec2(200, 100));
    touches->touchMoved(Vec2(150, 100));
    EXPECT_EQ(view->getPage(0)->getPosition(), Vec2(-100, 0));  // the pages follow the finger
    touches->touchEnded(Vec2(150, 100));
    EXPECT_EQ(view->getCurPageIndex(), 1u);
    EXPECT_EQ(turns_, (std::vector<size_t>{1}));
    EXPECT_EQ(events, (std::vector<std::string>{"5:began", "5:moved", "5:moved", "5:cancelled"}));

    // The game's own page view only reads the direction: its card keeps an ordinary touch.
    group->clear();
    events.clear();
    DirectionOnlyPageView* own = DirectionOnlyPageView::create();
    own->setSize(Size(300, 200));
    own->addPage(Layout::create());
    group->addWidget(own);
    Button* listed = Button::create();
    listed->setSize(Size(100, 100));
    // The button covers x from 100 to 200, so the moves to 190 and 120 and the release stay on it.
    // Its view does not scroll, and the touch finishes with Ended.
    listed->setPosition(Vec2(150, 100));
    listed->setTag(6);
    logPhases(listed, &events);
    own->getPage(0)->addChild(listed);
    touches->touchBegan(Vec2(150, 100));
    touches->touchMoved(Vec2(190, 100));
    EXPECT_EQ(own->direction(), PageDragDirection::Right);
    touches->touchMoved(Vec2(120, 100));
    EXPECT_EQ(own->direction(), PageDragDirection::Left);
    touches->touchEnded(Vec2(120, 100));
    EXPECT_EQ(events, (std::vector<std::string>{"6:began", "6:moved", "6:moved", "6:ended"}));
}

TEST_F(ContainerTest, ScrollViewInnerAreaStartsAtTheTopAndPlacesChildrenInIt) {
    ScrollView* view = ScrollView::create();
    view->setSize(Size(500, 400));
    // 45 / 30 is an integer division and gives 1, so the height is (1 + 1) * 400 = 800. The inner
    // area starts at 400 - 800 = -400, which lines its top up with the view's.
    view->setInnerContainerSize(Size(500, (45 / 30 + 1) * 400.0f));
    EXPECT_EQ(view->getInnerContainerSize(), Size(500, 800));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -400));
    Button* top = Button::create();
    top->setSize(Size(100, 100));
    top->setPosition(Vec2(50, 750));
    view->addChild(top);
    // (50, 50) is the button's centre, at 750 in the inner area; less the 400 points hidden below,
    // that is 350 in the view.
    EXPECT_EQ(view->convertToNodeSpace(top->convertToWorldSpace(Vec2(50, 50))), Vec2(50, 350));
    view->setInnerContainerSize(Size(100, 100));  // never smaller than the view
    EXPECT_EQ(view->getInnerContainerSize(), Size(500, 400));
    view->removeAllChildren();
    EXPECT_EQ(view->getChildrenCount(), 0u);
}

TEST_F(ContainerTest, DraggingAScrollViewMovesItsInnerAreaWithinBounds) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    ScrollView* view = ScrollView::create();
    view->setSize(Size(200, 200));
    view->setInnerContainerSize(Size(200, 600));
    group->addWidget(view);
    TouchDispatcher* touches = TouchDispatcher::getInstance();
    // The inner area starts at 200 - 600 = -400 and can move between there and 0. A drag up by 100
    // gives -300; the move to 900 would go far beyond 0 and is held there.
    touches->touchBegan(Vec2(100, 50));
    touches->touchMoved(Vec2(100, 150));  // finger up: the content follows
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -300));
    touches->touchMoved(Vec2(130, 900));  // held to the bottom end; no sideways scroll
    touches->touchEnded(Vec2(130, 900));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    view->jumpToPercentVertical(50);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -200));
}

TEST_F(ContainerTest, PercentPositionsFollowTheParentsSize) {
    Scene* scene = runScene();
    Layout* panel = Layout::create();
    panel->setSize(Size(400, 200));
    ImageView* lock = ImageView::create();
    lock->setPositionType(PositionType::Percent);
    lock->setPositionPercent(Vec2(0.5f, 0.25f));
    EXPECT_EQ(lock->getPosition(), Vec2(0, 0));  // no parent yet
    panel->addChild(lock);
    // The percentages are set again now that there is a parent to measure: 0.5 * 400 = 200 and
    // 0.25 * 200 = 50.
    lock->setPositionPercent(Vec2(0.5f, 0.25f));
    EXPECT_EQ(lock->getPosition(), Vec2(200, 50));
    panel->setSize(Size(100, 100));
    scene->addChild(panel);  // entering the scene applies the percent again
    EXPECT_EQ(lock->getPosition(), Vec2(50, 25));
}

TEST_F(ContainerTest, TextFieldKeyboardEventsAndLimit) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    TextField* name = TextField::create("name", "", 20);
    name->setSize(Size(200, 40));
    name->setPosition(Vec2(200, 200));
    // The limit counts characters, not bytes: the text kept below has four characters in six
    // bytes.
    name->setMaxLength(4);
    TextField* password = TextField::create("password", "", 20);
    password->setSize(Size(200, 40));
    password->setPosition(Vec2(200, 300));
    group->addWidget(name);
    group->addWidget(password);
    std::vector<std::string> events;
    auto listen = [&events](const char* who) {
        return [&events, who](Ref*, TextFieldEventType type) {
            if (type == TextFieldEventType::AttachWithIME)
                events.push_back(std::string(who) + ":attach");
            if (type == TextFieldEventType::DetachWithIME)
                events.push_back(std::string(who) + ":detach");
        };
    };
    name->addEventListener(listen("name"));
    password->addEventListener(listen("password"));

    name->insertText("ignored");  // no keyboard yet
    EXPECT_TRUE(TouchDispatcher::getInstance()->tapWidget(name));
    EXPECT_TRUE(name->isAttachedWithIME());
    // The literal is split because a to f are hex digits, and the last escape would otherwise run
    // on into them.
    name->insertText(
        "\xe5\xbc\xa0"
        "abcdef");  // one three-byte character, then ASCII
    EXPECT_EQ(name->getText(),
              "\xe5\xbc\xa0"
              "abc");
    name->deleteBackward();
    name->deleteBackward();
    name->deleteBackward();
    EXPECT_EQ(name->getText(), "\xe5\xbc\xa0");
    // One deletion takes the three-byte character whole and leaves no stray bytes.
    name->deleteBackward();
    EXPECT_EQ(name->getText(), "");
    // One field has the keyboard at a time: the tap detaches name before it attaches password, and
    // the log checks that order.
    EXPECT_TRUE(TouchDispatcher::getInstance()->tapWidget(password));
    EXPECT_FALSE(name->isAttachedWithIME());
    group->removeWidget(password);  // the keyboard closes with its field
    EXPECT_EQ(TextField::getAttachedField(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"name:attach", "name:detach", "password:attach",
                                                "password:detach"}));
}

}  // namespace
