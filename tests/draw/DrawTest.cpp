/*
 * Plays the card drawing screen and its reveal by touch without a real server: the commands the
 * client sends are read back from `sent`, and answers are written straight into the store and then
 * announced by a notification. The fixture opens a local socket and puts a ChoukaWai in the scene.
 * A test taps an offer, or sets drawMultiMode and drawKind itself, then calls answer() and looks
 * for the ChoukaNei that appears among the screen's children. Waits made with seconds() add up
 * within a test, so a check on the animation depends on all the waits before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Value.h"
#include "cards/TovaCardWidgets.h"
#include "draw/ChoukaNei.h"
#include "draw/ChoukaWai.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/ScreenFixture.h"

using namespace tova;

namespace {

class DrawTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        registerCardWidgets();
        data->playerInfo->setBaseInfo(new BaseInfo());
        // Set before the screen is created, because the first test expects the coins label to show
        // 340 without any later update.
        data->playerInfo->baseInfo->friendcoin = 340;
        peer = std::make_unique<test::TcpPeer>();
        SocketManager::getInstance()->startSocket("127.0.0.1", peer->port());
        // The connection is accepted before the screen exists, so a tap on an offer has a socket
        // to send on. A fatal failure here or at the null check below keeps the test body from
        // running.
        ASSERT_TRUE(peer->accept());
        draw = ChoukaWai::create();
        ASSERT_NE(draw, nullptr);
        scene->addChild(draw);
        step(1);
    }

    // The answer of a draw of `stars.size()` cards, as the dispatcher leaves it.
    void answer(const char* notification, const std::vector<int>& stars) {
        // Emptied first, since the reveal takes its card count from this list: an answer of two
        // stars must give two cards even after an earlier, longer one.
        data->drawnCards.clear();
        // Ids go up by ten, so three stars use cards 1300, 1310 and 1320. The star of each is then
        // overwritten with the requested one, whatever the card data says.
        int id = 1300;
        for (int star : stars) {
            CardInfo card = data->addCardAnotherPropertiesById(id);
            card.id = id;
            card.star = star;
            card.lv = 1;
            data->drawnCards.push_back(card);
            id += 10;
        }
        // Posted once the list is complete, because the reveal is built from it in response. The
        // frame that follows lets the screen take in the new layer before a test looks for it.
        engine::NotificationCenter::getInstance()->postNotification(notification);
        step(1);
    }
    // Finds the reveal by its type among the direct children of the screen. Null means that none
    // is open, which the tests use to prove both that it has not opened yet and that it has
    // closed.
    ChoukaNei* reveal() const {
        for (engine::Node* child : draw->getChildren())
            if (auto* nei = dynamic_cast<ChoukaNei*>(child)) return nei;
        return nullptr;
    }
    // Takes a zero-based index while the widget names start at one: card(0) is Btn_card1. Gives
    // null when no button of that name is found.
    engine::Button* card(int i) const {
        return dynamic_cast<engine::Button*>(
            engine::TouchDispatcher::getInstance()->findWidget("Btn_card" + std::to_string(i + 1)));
    }
    // Counts the fan cards that turning adds to the reveal; the result is 0 when no reveal is
    // open.
    int turningCards() const {
        int count = 0;
        if (ChoukaNei* nei = reveal())
            for (engine::Node* child : nei->getChildren())
                count += dynamic_cast<TovaFanCard*>(child) != nullptr;
        return count;
    }

    std::unique_ptr<test::TcpPeer> peer;
    ChoukaWai* draw = nullptr;
};

}  // namespace

TEST_F(DrawTest, EachOfferSendsItsDrawWithItsKind) {
    EXPECT_EQ(draw->problems(), 0);
    auto* coins = dynamic_cast<engine::Label*>(
        engine::TouchDispatcher::getInstance()->findWidget("img_zhong/Lab_guanggao"));
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->getText(), data->getTextByIdWithIntValue(1020, 340));
    auto* list = dynamic_cast<engine::ListView*>(
        engine::TouchDispatcher::getInstance()->findWidget("img_zhong/ListView_chouka"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 4u);
    // Indexed by the item's tag. The first two offers are kind 0 and the last two kind 1, and
    // within each pair the single draw (313) comes before the multiple one (315).
    const struct {
        int command, multiMode, kind;
    } offers[] = {{313, 0, 0}, {315, 1, 0}, {313, 0, 1}, {315, 1, 1}};
    for (int tag = 0; tag < 4; ++tag) {
        SCOPED_TRACE(tag);
        // Cleared for each offer, so the comparison below also fails if one tap sends two
        // commands.
        sent.clear();
        engine::Widget* item = list->getItem(static_cast<size_t>(tag));
        EXPECT_EQ(item->getTag(), tag);
        ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(item));
        EXPECT_EQ(sent, std::vector<int>{offers[tag].command});
        EXPECT_EQ(data->drawMultiMode, offers[tag].multiMode);
        EXPECT_EQ(data->drawKind, offers[tag].kind);
        EXPECT_EQ(reveal(), nullptr);  // nothing more until the answer
    }
}

TEST_F(DrawTest, ASingleDrawRevealsOneCardThatTurnsOnlyAfterTheRaysBurst) {
    data->drawMultiMode = 0;
    data->drawKind = 1;
    answer("MSG_YICICHOUKA_312", {5});
    ChoukaNei* nei = reveal();
    ASSERT_NE(nei, nullptr);
    EXPECT_EQ(nei->problems(), 0);
    EXPECT_EQ(nei->cardCount(), 1);
    engine::Button* button = card(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTag(), 0);
    EXPECT_EQ(button->getNormalPicture().getName(), "jinkabei.png");
    EXPECT_EQ(button->getPressedPicture().getName(), "jinkafaguang.png");
    EXPECT_EQ(card(1)->getTag(), -1);  // the multiple draw's other cards stay out of it

    seconds(5.0);  // the cards fly out at 4 s; the rays have not finished growing
    EXPECT_EQ(button->getPosition(),
              engine::TouchDispatcher::getInstance()->findWidget("Image_p1_6")->getPosition());
    EXPECT_FALSE(button->isTouchEnabled());
    // The result of this tap is left unchecked on purpose: what matters is that the turned count
    // stays at 0 while touch is disabled.
    engine::TouchDispatcher::getInstance()->tapWidget(button);
    EXPECT_EQ(nei->turnedCount(), 0);

    // Six seconds have now passed since the answer, and the same button accepts the tap it ignored
    // a second ago.
    seconds(1.0);
    EXPECT_TRUE(button->isTouchEnabled());
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(button));
    EXPECT_EQ(nei->turnedCount(), 1);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(turningCards(), 1);
    engine::Button* again = dynamic_cast<engine::Button*>(
        engine::TouchDispatcher::getInstance()->findWidget("Button_again"));
    ASSERT_NE(again, nullptr);
    seconds(0.4);  // the menu fades in at once after the only card
    EXPECT_TRUE(again->isTouchEnabled());
    EXPECT_EQ(again->getTitleText(), text(1021));

    sent.clear();
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(again));
    EXPECT_EQ(sent, std::vector<int>{313});
    EXPECT_EQ(data->drawKind, 1);
    // The tap sends the command at once, but the old reveal is looked for only after a frame has
    // run.
    step(1);
    EXPECT_EQ(reveal(), nullptr);
    answer("MSG_YICICHOUKA_312", {2});  // the next answer opens a new reveal
    ASSERT_NE(reveal(), nullptr);
    EXPECT_EQ(card(0)->getNormalPicture().getName(), "tongkabei.png");
}

TEST_F(DrawTest, AMultipleDrawShowsTheMenuOnlyAfterTheSixthTurn) {
    data->drawMultiMode = 1;
    data->drawKind = 1;
    answer("MSG_SHICICHOUKA_314", {1, 2, 3, 4, 5, 5});
    ChoukaNei* nei = reveal();
    ASSERT_NE(nei, nullptr);
    EXPECT_EQ(nei->cardCount(), 6);
    EXPECT_FLOAT_EQ(nei->gearPeriod(), 0.4f);
    seconds(3.1);
    // The period started at 0.4, so two changes of 0.1 give 0.2. It is compared with a tolerance
    // because such steps are not exact in floating point.
    EXPECT_NEAR(nei->gearPeriod(), 0.2f, 1e-5);  // sped up twice by now
    // This makes 4.45 s in all. Card 0 left at 4.0 and arrived at 4.4, so it is opaque; card 1
    // left at 4.2 and arrives at 4.6, so it is half faded in; card 3 leaves at 4.6 and is still
    // invisible. Card 2, which left at 4.4, is too close to its start to be checked.
    seconds(1.35);  // the cards leave 0.2 s apart from 4 s on, each in 0.4 s
    EXPECT_EQ(card(0)->getOpacity(), 255);
    EXPECT_GT(card(1)->getOpacity(), 0);
    EXPECT_LT(card(1)->getOpacity(), 255);
    EXPECT_EQ(card(3)->getOpacity(), 0);
    // At 6.2 s the last card, which left at 5.0 and needed 0.4 s, has long been in its place.
    seconds(1.75);
    EXPECT_NEAR(nei->gearPeriod(), 0.3f, 1e-5);  // and slowed once when the cards are ready
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(card(i)->getPosition(), engine::TouchDispatcher::getInstance()
                                              ->findWidget("Image_p1_" + std::to_string(i))
                                              ->getPosition());
    auto* back = dynamic_cast<engine::Button*>(
        engine::TouchDispatcher::getInstance()->findWidget("Button_fanhui"));
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Checked before each turn, so also with five cards turned and one to go: the menu must
        // still be closed then.
        EXPECT_FALSE(back->isTouchEnabled());
        ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(card(i)));
        engine::TouchDispatcher::getInstance()->tapWidget(card(i));  // a card turns once
        EXPECT_EQ(nei->turnedCount(), i + 1);
    }
    seconds(0.4);
    EXPECT_TRUE(back->isTouchEnabled());
    EXPECT_EQ(back->getTitleText(), text(1022));
    sent.clear();
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(back));
    step(1);
    EXPECT_EQ(reveal(), nullptr);
    // Going back closes the reveal without asking the server for anything, unlike "again".
    EXPECT_TRUE(sent.empty());
}

// Each star shows its own back (pressed: its glow), and "again" repeats the draw as it was: a
// multiple draw of the same offer.
TEST_F(DrawTest, AMultipleDrawShowsEachStarsBackAndAgainDrawsSixOnceMore) {
    data->drawMultiMode = 1;
    data->drawKind = 0;
    answer("MSG_SHICICHOUKA_314", {1, 2, 3, 4, 5, 3});
    ChoukaNei* nei = reveal();
    ASSERT_NE(nei, nullptr);
    // Listed in the order of the stars answered above: 1 and 2 share one pair of pictures, 3 and 4
    // the next, and 5 has its own. The sixth card, a second 3, shows that the picture follows the
    // star and not the position.
    const struct {
        const char* back;
        const char* glow;
    } pictures[] = {{"tongkabei.png", "tongkafaguang.png"}, {"tongkabei.png", "tongkafaguang.png"},
                    {"yinkabei.png", "yinkafaguang.png"},   {"yinkabei.png", "yinkafaguang.png"},
                    {"jinkabei.png", "jinkafaguang.png"},   {"yinkabei.png", "yinkafaguang.png"}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(card(i), nullptr);
        EXPECT_EQ(card(i)->getNormalPicture().getName(), pictures[i].back);
        EXPECT_EQ(card(i)->getPressedPicture().getName(), pictures[i].glow);
    }
    // Past the 6.2 s at which the multiple draw's cards are known to be in place, so each tap
    // below must be accepted.
    seconds(6.5);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(card(i)));
    seconds(0.4);
    auto* again = dynamic_cast<engine::Button*>(
        engine::TouchDispatcher::getInstance()->findWidget("Button_again"));
    ASSERT_NE(again, nullptr);
    sent.clear();
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(again));
    EXPECT_EQ(sent, std::vector<int>{315});
    EXPECT_EQ(data->drawMultiMode, 1);
    EXPECT_EQ(data->drawKind, 0);
    step(1);
    EXPECT_EQ(reveal(), nullptr);
}

TEST_F(DrawTest, AShortAnswerRevealsTheCardsItHasAndStillEnds) {
    // The mode says multiple, yet two cards came. The menu must open after the second turn, so the
    // end has to be counted against the cards received and not against six.
    data->drawMultiMode = 1;
    answer("MSG_SHICICHOUKA_314", {3, 3});
    ChoukaNei* nei = reveal();
    ASSERT_NE(nei, nullptr);
    EXPECT_EQ(nei->cardCount(), 2);
    seconds(6.5);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(card(i)));
    seconds(0.4);
    auto* again = dynamic_cast<engine::Button*>(
        engine::TouchDispatcher::getInstance()->findWidget("Button_again"));
    EXPECT_TRUE(again->isTouchEnabled());
}

TEST_F(DrawTest, TheGuideDrawsSixForDiamondsAndClosesTheReveal) {
    // The screen from SetUp was created with the guide off. It is replaced by one created after
    // isXinshou is set, and `draw` must point to the new one because reveal() searches it.
    scene->removeChild(draw, true);
    step(1);
    data->isXinshou = true;
    draw = ChoukaWai::create();
    scene->addChild(draw);
    step(1);
    EXPECT_NE(draw->getChildByTag(123123), nullptr);
    sent.clear();
    // Stands for the player finishing the guide's second step: the guide layer goes away and the
    // draw is sent without a tap on an offer.
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_2");
    EXPECT_EQ(draw->getChildByTag(123123), nullptr);
    EXPECT_EQ(sent, std::vector<int>{315});
    EXPECT_EQ(data->drawMultiMode, 1);
    EXPECT_EQ(data->drawKind, 1);

    answer("MSG_SHICICHOUKA_314", {1, 2, 3, 4, 5, 1});
    ChoukaNei* nei = reveal();
    ASSERT_NE(nei, nullptr);
    seconds(6.5);
    for (int i = 0; i < 6; ++i) engine::TouchDispatcher::getInstance()->tapWidget(card(i));
    seconds(0.4);
    EXPECT_NE(nei->getChildByTag(123123), nullptr);  // step 6 over "back"
    int seventh = 0;
    // Counts the posts that carry an Integer of 7; a post with another object or value leaves the
    // count alone.
    struct Seen : engine::Ref {
        int* count;
        void on(engine::Ref* object) {
            auto* value = dynamic_cast<engine::Integer*>(object);
            if (value && value->getValue() == 7) ++*count;
        }
    };
    Seen* seen = new Seen();
    seen->count = &seventh;
    // Registered before step 6 is posted, because step 7 is announced during that very call and is
    // checked right after it.
    engine::NotificationCenter::getInstance()->addObserver(seen, &Seen::on, "MSG_XSYD_7");
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_6");
    EXPECT_EQ(seventh, 1);
    step(1);
    EXPECT_EQ(reveal(), nullptr);
    // Unregistered before the test gives up its reference, so that no later post reaches this
    // observer.
    engine::NotificationCenter::getInstance()->removeAllObservers(seen);
    seen->release();
    data->isXinshou = false;
}
