/*
 * Works the deck editor with real taps and drags while a local TCP peer stands in for the server.
 * Each test fills the player store, opens the editor, acts on it, and then compares the store, the
 * editor's totals and labels, and the ids of the messages sent. The two tabs keep their changes
 * differently: a card dropped on the deck is in the store at once, while a new friendship card
 * stays in the editor until the server has answered. Answers are played by posting their
 * notifications by hand, and those close the editor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/CardDetail.h"
#include "cards/KazubianchengNew.h"
#include "cards/TovaCardWidgets.h"
#include "data/TableLoader.h"
#include "net/TovaRequests.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScreenFixture.h"

using namespace tova;

namespace {

// Widgets are found by their parents' names joined with slashes. The closing slash lets a test
// append the rest of the path directly.
const std::string kZhong = "Image_zhong/";

class KazuTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        loadAllTables();  // skill names
        registerCardWidgets();
        // A fresh BaseInfo starts with its deck slots at -1, meaning empty. Tests that set only
        // slot 0 depend on that.
        data->playerInfo->setBaseInfo(new BaseInfo());
        // The peer has to exist before the socket starts, because the socket connects to the port
        // it reports.
        peer = std::make_unique<test::TcpPeer>();
        SocketManager::getInstance()->startSocket("127.0.0.1", peer->port());
        ASSERT_TRUE(peer->accept());
        listener = engine::Node::create();
        // No parent holds this node, so the retain keeps it alive until the matching release in
        // TearDown.
        listener->retain();
        engine::NotificationCenter::getInstance()->addObserver(
            listener, "refresh_kazu", [this](engine::Ref*) { ++refreshes; });
    }
    void TearDown() override {
        // The observer's lambda captures the fixture, so it has to go before the listener and the
        // fixture do.
        engine::NotificationCenter::getInstance()->removeAllObservers(listener);
        listener->release();
        data->playerInfo->cards.clear();
        ScreenFixture::TearDown();
    }

    // Character `character`, class 0; the skill tells the cards apart in the friendship label.
    void addCard(int seq, int character, int atk, int skill = 800101) {
        CardInfo card;
        card.seq = seq;
        // Character 101 becomes id 1010. Cards given the same character get the same id and differ
        // by seq.
        card.id = character * 10;
        card.atk = atk;
        // Hp is twice the attack throughout, so a test can check an hp total as double the attack
        // total.
        card.hp = atk * 2;
        card.star = 3;
        card.lv = 1;
        card.skill = skill;
        data->playerInfo->cards.push_back(card);
    }
    BaseInfo& base() { return *data->playerInfo->baseInfo; }
    KazubianchengNew* open() {
        KazubianchengNew* editor = KazubianchengNew::create();
        // The fatal ASSERT macros work only in functions that return void, and this one returns
        // the editor.
        EXPECT_NE(editor, nullptr);
        scene->addChild(editor, KazubianchengNew::kZOrder);
        step(1);
        EXPECT_EQ(editor->problems(), 0);
        return editor;
    }
    bool isOpen() const {
        // Searches by type and needs no editor pointer, so it can still be asked after the editor
        // has closed.
        for (engine::Node* child : scene->getChildren())
            if (dynamic_cast<KazubianchengNew*>(child)) return true;
        return false;
    }
    // Drags the list card of `seq` and lets it go at `to` (window points).
    static void drag(KazubianchengNew* editor, int seq, const engine::Vec2& to) {
        TovaCardBtn* button = editor->getOneBtnBySeq(seq);
        ASSERT_NE(button, nullptr) << seq;
        auto* touch = engine::TouchDispatcher::getInstance();
        const engine::Vec2 from = engine::TouchDispatcher::worldCentreOf(button);
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(touch->touchBegan(from));
        // Makes sure that the card itself took the touch, and not something lying over it, before
        // the drag begins.
        ASSERT_EQ(touch->getTouchedWidget(), button);
        // The halfway point gives the editor two moves per drag, one that starts it and one that
        // carries it on.
        touch->touchMoved(engine::Vec2((from.x + to.x) / 2, (from.y + to.y) / 2));
        touch->touchMoved(to);
        touch->touchEnded(to);
    }
    static engine::Vec2 centreOf(engine::Widget* widget) {
        return engine::TouchDispatcher::worldCentreOf(widget);
    }
    static std::string label(const std::string& path) {
        auto* found =
            dynamic_cast<engine::Label*>(engine::TouchDispatcher::getInstance()->findWidget(path));
        return found ? found->getText() : "(missing)";
    }
    static bool locked(TovaCardBtn* button) {
        // All three signs must agree: no touch, the lock child and the grey tint. A card with only
        // some of them counts as unlocked, and so does a null button.
        return button && !button->isTouchEnabled() &&
               button->getChildByTag(KazubianchengNew::kLockTag) != nullptr &&
               button->getColor() == engine::Color3B(166, 166, 166);
    }
    static bool active(const std::string& arrow) {
        auto* button = dynamic_cast<engine::Button*>(
            engine::TouchDispatcher::getInstance()->findWidget(kZhong + arrow));
        // An arrow must be both bright and touchable to count; one that is not found counts as
        // inactive.
        return button && button->isBright() && button->isTouchEnabled();
    }

    std::unique_ptr<test::TcpPeer> peer;
    engine::Node* listener = nullptr;  // holds the "refresh_kazu" observer
    int refreshes = 0;
};

}  // namespace

TEST_F(KazuTest, TheListOffersOneCardPerCharacterAtItsBestAttack) {
    addCard(1, 130, 120);
    addCard(2, 130, 150);
    addCard(3, 130, 90);
    addCard(4, 101, 500);
    KazubianchengNew* editor = open();
    std::vector<int> seqs;
    for (const CardInfo& card : editor->cardList()) seqs.push_back(card.seq);
    // Seq 4 is the only card of character 101. Character 130 has attacks 120, 150 and 90, so seq 2
    // stands for it and seqs 1 and 3 are left out.
    EXPECT_EQ(seqs, (std::vector<int>{4, 2}));  // characters in ascending order
    EXPECT_EQ(editor->getOneBtnBySeq(1), nullptr);
    EXPECT_EQ(label(kZhong + "Image_shuzidi/lab_shuzi"), "1/1");
    EXPECT_FALSE(active("btn_zuo"));
    EXPECT_FALSE(active("btn_you"));
}

TEST_F(KazuTest, SixteenCardsMakeTwoPagesTurnedOnlyByTheArrows) {
    // Characters 100 to 115 are all different, so no card is folded into another. Fifteen fill the
    // first page and the sixteenth opens the second.
    for (int i = 0; i < 16; ++i) addCard(i + 1, 100 + i, 100);
    KazubianchengNew* editor = open();
    EXPECT_EQ(editor->pageCount(), 2u);
    EXPECT_EQ(label(kZhong + "Image_shuzidi/lab_shuzi"), "1/2");
    EXPECT_FALSE(active("btn_zuo"));
    EXPECT_TRUE(active("btn_you"));
    // The sixteenth card stands alone in the first column of the second page.
    TovaCardBtn* last = editor->getOneBtnBySeq(16);
    ASSERT_NE(last, nullptr);
    // Positions count from the card's own page, so the first place on page two equals the first
    // place on page one.
    EXPECT_EQ(last->getPosition(), editor->getOneBtnBySeq(1)->getPosition());

    ASSERT_TRUE(tap(kZhong + "btn_you"));
    EXPECT_EQ(label(kZhong + "Image_shuzidi/lab_shuzi"), "2/2");
    EXPECT_TRUE(active("btn_zuo"));
    EXPECT_FALSE(active("btn_you"));
    ASSERT_TRUE(tap(kZhong + "btn_zuo"));
    EXPECT_EQ(label(kZhong + "Image_shuzidi/lab_shuzi"), "1/2");
}

TEST_F(KazuTest, ADropTakesTheNearestSlotWithinReach) {
    // Card 3 is dropped each time on the deck 1,2,-1,-1,-1. Over slot 0 it replaces card 1, which
    // becomes free again; over slot 2 it fills the gap; far away it changes nothing.
    struct Case {
        const char* what;
        int slot;  // the slot the card is released over; -1: far from all of them
        int deckAfter[5];
        int unlocked;  // the list card unlocked by the drop, or -1
    } cases[] = {
        {"full slot", 0, {3, 2, -1, -1, -1}, 1},
        {"empty slot", 2, {1, 2, 3, -1, -1}, -1},
        {"far from every slot", -1, {1, 2, -1, -1, -1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store outlives each case, so the cards of the case before must go first.
        data->playerInfo->cards.clear();
        addCard(1, 101, 100);
        addCard(2, 102, 200);
        addCard(3, 103, 400);
        const int opening[5] = {1, 2, -1, -1, -1};
        std::copy(std::begin(opening), std::end(opening), base().cardgroup);
        // The deck was written straight into the store, so its totals have to be worked out again
        // before the editor opens.
        data->computeDeckTotals();
        KazubianchengNew* editor = open();
        EXPECT_TRUE(locked(editor->getOneBtnBySeq(1)));  // deck cards cannot be dragged
        EXPECT_FALSE(locked(editor->getOneBtnBySeq(3)));

        // Released a little off the slot's centre, or in the empty middle of the list.
        const engine::Vec2 to = c.slot >= 0
                                    ? centreOf(editor->deckSlot(c.slot)) + engine::Vec2(30, -40)
                                    : engine::Vec2(320, 395);
        drag(editor, 3, to);
        step(1);
        EXPECT_TRUE(std::equal(std::begin(c.deckAfter), std::end(c.deckAfter),
                               std::begin(base().cardgroup)));
        EXPECT_EQ(locked(editor->getOneBtnBySeq(3)), c.slot >= 0);
        // Card 1 stays locked unless the drop pushed it out of the deck.
        EXPECT_EQ(locked(editor->getOneBtnBySeq(1)), c.unlocked != 1);
        EXPECT_TRUE(locked(editor->getOneBtnBySeq(2)));
        if (c.slot >= 0) {
            EXPECT_EQ(editor->deckSlot(c.slot)->getCardSeq(), 3);
        }
        // Worked out from the expected deck: 400 + 200 = 600 for the full slot, 100 + 200 + 400 =
        // 700 for the empty one and 100 + 200 = 300 for the far drop.
        int attack = 0;
        for (int seq : c.deckAfter)
            if (seq != -1) attack += data->getOneCardBySeq(seq).atk;
        EXPECT_EQ(editor->attackTotal(), attack);
        EXPECT_EQ(editor->hpTotal(), attack * 2);
        auto* shown =
            dynamic_cast<engine::LabelAtlas*>(engine::TouchDispatcher::getInstance()->findWidget(
                kZhong + "Panel_kazu/Panel_di/Image_zhandouli/atlas_zhandouli"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getText(), std::to_string(attack));
        // The dragged picture is gone.
        EXPECT_EQ(editor->layoutRoot()->getChildByTag(KazubianchengNew::kDeckDragTag), nullptr);
        // An editor left on the scene would lie beneath the next one, and path lookups could find
        // its widgets.
        editor->removeFromParentAndCleanup(true);
    }
}

TEST_F(KazuTest, TheFriendshipLabelNamesTheFriendshipCardAfterAFarDrop) {
    addCard(1, 101, 100, 800101);
    addCard(2, 102, 200, 800102);
    base().socialCardSeq = 1;
    const std::string first = data->getSkillNameBySkillId(800101);
    const std::string second = data->getSkillNameBySkillId(800102);
    // With equal names the label could not tell the two cards apart, and the checks below would
    // prove nothing.
    ASSERT_NE(first, second);
    KazubianchengNew* editor = open();
    ASSERT_TRUE(tap(kZhong + "Image_tou/btn_youqingka"));
    EXPECT_EQ(editor->mode(), KazubianchengNew::kFriendship);
    const std::string labelPath = kZhong +
                                  "Panel_youqingka/Panel_youqingkadi/img_shuomingdi/"
                                  "lab_shuoming";
    EXPECT_EQ(label(labelPath), first);
    EXPECT_TRUE(locked(editor->getOneBtnBySeq(1)));

    // Dragging card 2 must leave no trace once it is let go far from the slot: both the choice and
    // the label belong to card 1 again.
    drag(editor, 2, engine::Vec2(320, 395));
    EXPECT_EQ(editor->chosenFriendshipCard(), 1);
    EXPECT_EQ(label(labelPath), first);

    auto* slot = engine::TouchDispatcher::getInstance()->findWidget(
        kZhong + "Panel_youqingka/Panel_youqingkadi/btn_tianjiaka");
    ASSERT_NE(slot, nullptr);
    drag(editor, 2, centreOf(slot));
    EXPECT_EQ(editor->chosenFriendshipCard(), 2);
    EXPECT_EQ(label(labelPath), second);
    EXPECT_TRUE(locked(editor->getOneBtnBySeq(2)));
    EXPECT_FALSE(locked(editor->getOneBtnBySeq(1)));
    EXPECT_EQ(base().socialCardSeq, 1);  // until the server has taken it
}

TEST_F(KazuTest, BackSendsOnlyTheShownTabsChange) {
    addCard(1, 101, 100, 800101);
    addCard(2, 102, 200, 800102);
    addCard(3, 103, 400, 800103);
    base().cardgroup[0] = 1;
    base().socialCardSeq = 1;
    data->computeDeckTotals();

    // Unchanged: back closes at once.
    open();
    // Drops whatever was sent earlier, so the emptiness check below covers the back press alone.
    sent.clear();
    ASSERT_TRUE(tap(kZhong + "Image_fanhui/Btn_fanhui"));
    step(1);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(sent.empty());

    // A new friendship card left behind in its tab is not sent from the deck tab; the deck
    // changed there is.
    KazubianchengNew* editor = open();
    ASSERT_TRUE(tap(kZhong + "Image_tou/btn_youqingka"));
    drag(editor, 2,
         centreOf(engine::TouchDispatcher::getInstance()->findWidget(
             kZhong + "Panel_youqingka/Panel_youqingkadi/btn_tianjiaka")));
    ASSERT_EQ(editor->chosenFriendshipCard(), 2);
    ASSERT_TRUE(tap(kZhong + "Image_tou/btn_kazu"));
    drag(editor, 3, centreOf(editor->deckSlot(1)));
    // The request takes no arguments and reads the deck from the store, where the drop has already
    // put card 3. All five slots are sent, the empty ones as -1.
    EXPECT_EQ(TovaRequests::sendKazu().body, R"({"cardgroup":"1,3,-1,-1,-1"})");
    ASSERT_TRUE(tap(kZhong + "Image_fanhui/Btn_fanhui"));
    EXPECT_EQ(sent, std::vector<int>{222});
    EXPECT_TRUE(isOpen());  // until the answer
    engine::NotificationCenter::getInstance()->postNotification("MSG_SENDKAZU_222");
    step(1);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(refreshes, 1);
    // Cards 1 and 3 make up the deck now: 100 + 400 = 500, and double that for hp.
    EXPECT_EQ(base().deckAttack, 500);
    EXPECT_EQ(base().deckHp, 1000);
    EXPECT_EQ(base().socialCardSeq, 1);

    // The other way round: a deck change left in the deck tab is undone when the friendship
    // card is sent, so the store keeps the deck the server has.
    editor = open();
    drag(editor, 2, centreOf(editor->deckSlot(2)));
    ASSERT_EQ(base().cardgroup[2], 2);
    ASSERT_TRUE(tap(kZhong + "Image_tou/btn_youqingka"));
    // Card 3 is in the deck and can still be dragged here, because the locks in this tab follow
    // the friendship card and not the deck.
    drag(editor, 3,
         centreOf(engine::TouchDispatcher::getInstance()->findWidget(
             kZhong + "Panel_youqingka/Panel_youqingkadi/btn_tianjiaka")));
    sent.clear();
    ASSERT_TRUE(tap(kZhong + "Image_fanhui/Btn_fanhui"));
    EXPECT_EQ(sent, std::vector<int>{505});
    EXPECT_EQ(TovaRequests::updateSocialCard(3).body, R"({"cardSeq":3})");
    // A refusal posts nothing: the editor stays, back may be pressed again.
    ASSERT_TRUE(tap(kZhong + "Image_fanhui/Btn_fanhui"));
    EXPECT_EQ(sent, (std::vector<int>{505, 505}));
    engine::NotificationCenter::getInstance()->postNotification("MSG_UPDATESOCIALCARD_505");
    step(1);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(base().socialCardSeq, 3);
    EXPECT_EQ(base().cardgroup[2], -1);
    // Still the one from the deck change earlier: a new friendship card does not post
    // refresh_kazu.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(KazuTest, TappingACardOpensItsDetailAndAnEmptySlotDoesNothing) {
    addCard(1, 101, 100);
    addCard(2, 102, 200);
    base().cardgroup[0] = 1;
    KazubianchengNew* editor = open();
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(editor->deckSlot(1)));
    EXPECT_EQ(CardDetail::shown(), nullptr);
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(editor->getOneBtnBySeq(2)));
    ASSERT_NE(CardDetail::shown(), nullptr);
    EXPECT_EQ(label("Image_bg/Lab_attack"), "200");
    // Closes the detail through its handler without a touch, so that the next tap reaches the
    // editor underneath.
    CardDetail::shown()->rootTouch(nullptr);
    ASSERT_EQ(CardDetail::shown(), nullptr);
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(editor->deckSlot(0)));
    ASSERT_NE(CardDetail::shown(), nullptr);
    EXPECT_EQ(label("Image_bg/Lab_attack"), "100");
    EXPECT_EQ(base().cardgroup[1], -1);  // a tap is no drop
}
