/*
 * Drives the enhancement and evolution screen through taps on widget paths and posted
 * notifications, with a local TCP peer standing in for the server. A test fills the shared player
 * data, opens the screen, and lets a picker write the chosen card numbers back into that same data
 * when it is confirmed. The checks then read labels, colours and slots, the numbers of the
 * messages sent, and the data itself. A test that changes the data directly has to post a
 * notification or call an update method before the widgets follow. Later taps depend on the state
 * left by earlier ones, so the steps inside a test cannot be reordered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Value.h"
#include "cards/Qianghua.h"
#include "cards/TovaCardWidgets.h"
#include "cards/Xuanka.h"
#include "data/TableLoader.h"
#include "guide/Xinshouyindao.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScreenFixture.h"
#include "ui/ScrollView.h"

using namespace tova;

namespace {

// Paths of the enhancement screen, as the player sees them.
const char* const kEnhance = "Panel_all/panel_qianghua/Image_bg/";
// Both prefixes end in a slash, so a widget name is appended to them directly. The tests tap
// Btn_jinjie in the header before they use a path under this one.
const char* const kEvolve = "Panel_all/panel_jinjie/Image_bg/";

class QianghuaTest : public test::ScreenFixture {
protected:
    // A fatal failure in here, such as the ASSERT on the connection, makes gtest skip the test
    // body, so no test runs against a missing peer.
    void SetUp() override {
        ScreenFixture::SetUp();
        loadAllTables();  // the evolution rules; each test has a store of its own
        registerCardWidgets();
        data->playerInfo->setBaseInfo(new BaseInfo());
        peer = std::make_unique<test::TcpPeer>();
        // The peer has to exist before this line, because its port is what the socket connects to;
        // accept() then completes the connection.
        SocketManager::getInstance()->startSocket("127.0.0.1", peer->port());
        ASSERT_TRUE(peer->accept());
    }
    void TearDown() override {
        data->resetAllSelectedSeq();
        data->playerInfo->cards.clear();
        data->playerInfo->materials.clear();
        ScreenFixture::TearDown();
    }

    // Cards differ only in the arguments and the group; every other value is fixed so that the
    // tests can compute with it. Ten cards at the default pexp of 100, for example, are worth 1000
    // when used as materials.
    CardInfo& addCard(int seq, int id, int star, int cardClass = 0, int pexp = 100) {
        CardInfo card;
        card.seq = seq;
        card.id = id;
        card.star = star;
        card.cardClass = cardClass;
        card.pexp = pexp;
        card.lv = 5;
        // With nexp at 120 this makes the experience bar start at 30 / 120 = 0.25, the figure the
        // bar test builds on.
        card.exp = 30;
        card.nexp = 120;
        card.atk = 800;
        card.hp = 2000;
        // Spreads consecutive cards over groups 0 to 6: seq 6 is in group 6, seq 7 in group 0 and
        // seq 8 in group 1 again.
        card.group = seq % 7;
        data->playerInfo->cards.push_back(card);
        return data->playerInfo->cards.back();
    }
    Qianghua* open() {
        Qianghua* screen = Qianghua::create();
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns one; failures in this helper are recorded with EXPECT.
        EXPECT_NE(screen, nullptr);
        scene->addChild(screen);
        step(1);
        EXPECT_EQ(screen->problems(), 0);
        return screen;
    }
    template <class W>
    static W* find(const std::string& path) {
        // The cast gives null both for a path that leads nowhere and for a widget of another type,
        // so a wrong W looks the same as a missing widget.
        return dynamic_cast<W*>(engine::TouchDispatcher::getInstance()->findWidget(path));
    }
    static std::string label(const std::string& path) {
        auto* found = find<engine::Label>(path);
        // The marker keeps an absent label apart from an empty one; without it a check for ""
        // would also pass on a mistyped path.
        return found ? found->getText() : "(missing)";
    }
    template <class Picker>
    static Picker* picker(Qianghua* screen) {
        // Looks at direct children only and returns the first match. Null therefore also tells a
        // test that the picker has closed.
        for (engine::Node* child : screen->getChildren())
            if (auto* p = dynamic_cast<Picker*>(child)) return p;
        return nullptr;
    }
    // Keeps the order of the candidates, so comparing the result checks the sequence of the list
    // as well as its members.
    static std::vector<int> seqsOf(const Xuanka* picker) {
        std::vector<int> seqs;
        for (const CardInfo& card : picker->candidates()) seqs.push_back(card.seq);
        return seqs;
    }

    // Belongs to the fixture object and is destroyed with it, so the peer still exists while
    // TearDown runs.
    std::unique_ptr<test::TcpPeer> peer;
};

}  // namespace

TEST_F(QianghuaTest, TenMaterialsAddUpAndThePickerGreysTheRestWhenFull) {
    addCard(1, 1300, 4);
    // Seqs 10 to 21 make twelve candidates, two more than the ten that can be chosen, so some are
    // left over to be greyed.
    for (int seq = 10; seq < 22; ++seq) addCard(seq, 1380, 1);
    Qianghua* screen = open();
    // Set after the screen was opened, so only the notification that follows can make the screen
    // take the card up.
    data->qMaincardSeq = 1;  // as the main-card picker leaves it
    engine::NotificationCenter::getInstance()->postNotification("refresh_q_selectedmaincard");
    ASSERT_TRUE(tap(std::string(kEnhance) + "Button_0"));
    auto* materials = picker<XuankacailiaoQH>(screen);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->problems(), 0);
    ASSERT_EQ(materials->cardButtons().size(), 12u);
    // Uses up all ten places one by one; the capacity counts what is left and ends at 0.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(materials->cardButtons()[i]));
    EXPECT_EQ(materials->capacity(), 0);
    EXPECT_EQ(label("img_zhong/panel_zhong/img_xia/lab_xuanzeshu"), "10");
    // Index 10 is the card with seq 20, the first one left unmarked.
    TovaCardBtn* eleventh = materials->cardButtons()[10];
    EXPECT_FALSE(eleventh->isTouchEnabled());
    EXPECT_EQ(eleventh->getColor(), engine::Color3B(166, 166, 166));
    EXPECT_TRUE(materials->cardButtons()[0]->isTouchEnabled());  // a marked one can be unmarked
    // Unmarking a card frees one place, and the greyed cards must become usable again at once.
    engine::TouchDispatcher::getInstance()->tapWidget(materials->cardButtons()[0]);
    EXPECT_TRUE(eleventh->isTouchEnabled());
    EXPECT_EQ(eleventh->getColor(), engine::Color3B(255, 255, 255));
    // Marks the first card again, so that ten cards are confirmed and not nine.
    engine::TouchDispatcher::getInstance()->tapWidget(materials->cardButtons()[0]);

    ASSERT_TRUE(tap("img_zhong/panel_zhong/btn_queding"));
    step(1);
    EXPECT_EQ(picker<XuankacailiaoQH>(screen), nullptr);
    // The first card was marked last, yet it still lands in slot 0: the slots follow the order of
    // the list, not the order of the taps.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(data->sucaiSeqs[i], 10 + i);
    // Ten materials of 100 each.
    EXPECT_EQ(label(std::string(kEnhance) + "Label_getexp"), "1000");
    EXPECT_TRUE(screen->hasMaterial());
    EXPECT_FLOAT_EQ(find<engine::Widget>(std::string(kEnhance) + "Button_3")->getScaleX(), 0.6f);
}

TEST_F(QianghuaTest, PickersListOnlyTheirCandidates) {
    addCard(1, 1300, 4);     // enhance main card
    addCard(2, 1301, 5, 1);  // evolve main card
    addCard(3, 1302, 5);     // in the deck, same character as 2
    addCard(4, 1305, 3, 2);  // same character, cannot evolve (2 + 1 is not below 3)
    addCard(5, 1380, 2);     // two stars: never evolves
    addCard(6, 1310, 3, 1);  // another character that can evolve
    // Puts seq 3 in the deck. It may still be a main card, but it drops out of the material list
    // and the secondary list.
    data->playerInfo->baseInfo->cardgroup[0] = 3;
    data->qMaincardSeq = 1;
    data->jMaincardSeq = 2;
    Qianghua* screen = open();
    // The material list leaves out both main cards and the deck card. The evolution main list
    // leaves out 4 and 5, which cannot evolve. The secondary list needs the character of seq 2,
    // which is 1301 / 10 = 130; seq 1 shares it but is already the enhancement's main card, and
    // seq 3 is in the deck, so only 4 remains.
    const struct {
        Xuanka* picker;
        std::vector<int> seqs;
    } cases[] = {
        {XuankazhukaQH::create(), {1, 2, 3, 4, 5, 6}},
        {XuankacailiaoQH::create(), {4, 5, 6}},
        {XuankazhukaJJ::create(), {1, 2, 3, 6}},
        {XuankafukaJJ::create(), {4}},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.picker, nullptr);
        // The screen name is added to the message because all four cases share this line.
        EXPECT_EQ(seqsOf(c.picker), c.seqs) << c.picker->uses().screen;
    }
    // The main pickers open with the current choice marked.
    EXPECT_TRUE(Xuanka::isMarked(cases[0].picker->cardButtons()[0]));
    // The evolution main card is seq 2, which stands at index 1 of the list {1, 2, 3, 6}.
    EXPECT_TRUE(Xuanka::isMarked(cases[2].picker->cardButtons()[1]));
    // Pairs on either side of the limit: a card needs at least three stars and class + 1 below its
    // stars. 3/1 gives 2 < 3 and passes, 3/2 gives 3 < 3 and fails; 2/0 meets the class part and
    // fails on the stars alone.
    const struct {
        int star, cardClass;
        bool evolves;
    } rules[] = {{3, 2, false}, {3, 1, true}, {5, 3, true}, {5, 4, false}, {2, 0, false}};
    for (const auto& rule : rules) {
        CardInfo card;
        card.star = rule.star;
        card.cardClass = rule.cardClass;
        EXPECT_EQ(Qianghua::JudgeJinjie(card), rule.evolves) << rule.star << "/" << rule.cardClass;
    }
    (void)screen;
}

// Every candidate can be scrolled to and picked, however many rows the five columns make.
TEST_F(QianghuaTest, ThePickerScrollsToEveryCandidate) {
    // In five columns these make 2, 10, 12 and 24 rows. 50 fills its last row exactly, while 7 and
    // 59 leave theirs partly empty.
    for (int count : {7, 50, 59, 120}) {
        SCOPED_TRACE(count);
        data->playerInfo->cards.clear();
        for (int seq = 1; seq <= count; ++seq) addCard(seq, 1380, 1);
        XuankacailiaoQH* picker = XuankacailiaoQH::create();
        ASSERT_NE(picker, nullptr);
        scene->addChild(picker);
        step(1);
        auto* scroll = find<engine::ScrollView>("img_zhong/panel_zhong/ScrollView_card");
        ASSERT_NE(scroll, nullptr);
        const std::vector<TovaCardBtn*>& cards = picker->cardButtons();
        ASSERT_EQ(cards.size(), static_cast<size_t>(count));
        // Each card lies whole inside the scrolled area.
        const engine::Size inner = scroll->getInnerContainerSize();
        for (TovaCardBtn* card : cards) {
            const float h = card->getContentSize().height * card->getScaleY();
            // The position is that of the anchor point, so the part of the scaled height below the
            // anchor is taken off to reach the lower edge.
            const float bottom = card->getPositionY() - card->getAnchorPoint().y * h;
            EXPECT_GE(bottom, 0) << card->getName();
            EXPECT_LE(bottom + h, inner.height) << card->getName();
        }
        // The last one, scrolled to, takes the tap.
        scroll->jumpToBottom();
        step(1);
        ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(cards.back()));
        EXPECT_TRUE(Xuanka::isMarked(cards.back()));
        // Each round looks up the same scroll view path, so the old picker must be off the scene
        // before the next one is added.
        picker->removeFromParentAndCleanup(true);
        step(1);
    }
}

TEST_F(QianghuaTest, TheGroupButtonCyclesAndAnEmptyConfirmClearsTheSlot) {
    // Eight cards over seven groups: every group has at least one, and group 1 has two, seq 1 and
    // seq 8.
    for (int seq = 1; seq <= 8; ++seq) addCard(seq, 1300 + seq * 10, 3);
    data->qMaincardSeq = 3;
    Qianghua* screen = open();
    ASSERT_TRUE(tap(std::string(kEnhance) + "Btn_maincard"));
    auto* main = picker<XuankazhukaQH>(screen);
    ASSERT_NE(main, nullptr);
    std::vector<int> shownGroups;
    for (int press = 0; press < 7; ++press) {
        ASSERT_TRUE(tap("img_zhong/image_tou/Btn_dan"));
        const std::vector<TovaCardBtn*> shown = main->shownButtons();
        // The button's tag carries the card's group, so equal tags mean that a single group is on
        // show.
        for (TovaCardBtn* button : shown) EXPECT_EQ(button->getTag(), shown.front()->getTag());
        // -1 stands for a press that shows no cards, which keeps front() from being called on an
        // empty list.
        shownGroups.push_back(shown.empty() ? -1 : shown.front()->getTag());
    }
    // The first press goes to group 1, not 0; group 0 comes last, after the wrap.
    EXPECT_EQ(shownGroups, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    ASSERT_TRUE(tap("img_zhong/image_tou/Btn_all"));
    EXPECT_EQ(main->shownButtons().size(), 8u);

    // Seq 3 was the main card when the picker opened, so its button was already marked and this
    // tap clears it.
    engine::TouchDispatcher::getInstance()->tapWidget(main->cardButtons()[2]);  // unmark seq 3
    ASSERT_TRUE(tap("img_zhong/panel_zhong/btn_queding"));
    step(1);
    // Confirming with nothing marked is a valid choice: it stores -1, and the slot loses its card
    // and gets its empty background back.
    EXPECT_EQ(data->qMaincardSeq, -1);
    auto* slot = find<engine::Button>(std::string(kEnhance) + "Btn_maincard");
    EXPECT_EQ(slot->getChildrenCount(), 0u);
    EXPECT_EQ(slot->getNormalPicture().getName(), "qianghuakaBG.png");
    EXPECT_EQ(label(std::string(kEnhance) + "lab_name"), "");
}

TEST_F(QianghuaTest, TheBarFillsOncePerLevelWithDashesUntilTheLastFill) {
    addCard(1, 1300, 4);
    data->qMaincardSeq = 1;
    Qianghua* screen = open();
    auto* fill = find<engine::ImageView>(std::string(kEnhance) +
                                         "img_expdi/Panel_jingyantiao/Image_currjingyan");
    ASSERT_NE(fill, nullptr);
    EXPECT_FLOAT_EQ(fill->getScaleX(), 30.0f / 120.0f);
    const std::string level = std::string(kEnhance) + "img_dengji/Label_currlv";
    // In each step the second and third numbers are the start and end of one fill. Every fill but
    // the last runs to 1, and the next one starts again from 0.
    const struct {
        std::vector<PrgPara> steps;
        float end;
    } cases[] = {
        {{{0, 0.25f, 0.5f}}, 0.5f},                                   // no level gained: one fill
        {{{0, 0.25f, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 0.4f}}, 0.4f},  // three levels: four fills
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps.size());
        data->prgParas = c.steps;
        // Gives levels 6 and 9. Both differ from the 5 the card was added with, so the closing
        // check proves that the label was written anew.
        data->playerInfo->cards[0].lv = 5 + static_cast<int>(c.steps.size());
        engine::NotificationCenter::getInstance()->postNotification("action_maincardjingyan");
        // Moves the clock to the middle of the first fill, so that later samples do not fall on a
        // boundary. With four fills they come at 0.3, 0.5 and 0.7 s, inside the second, third and
        // fourth; the final wait ends at 0.95 s, past the 0.8 s total.
        seconds(0.1);
        for (size_t i = 0; i + 1 < c.steps.size(); ++i) {  // each fill lasts 0.2 s
            seconds(0.2);
            EXPECT_EQ(label(level), "-") << i;
        }
        seconds(0.25);
        EXPECT_FLOAT_EQ(fill->getScaleX(), c.end);
        EXPECT_EQ(label(level), std::to_string(5 + c.steps.size()));
        // The steps are used up by the animation, so a later one cannot replay them.
        EXPECT_TRUE(data->prgParas.empty());
    }
    (void)screen;
}

TEST_F(QianghuaTest, ARefusedEnhancementLeavesTheFlagClear) {
    addCard(1, 1300, 4);
    addCard(2, 1380, 1);
    Qianghua* screen = open();
    data->qMaincardSeq = 1;
    data->sucaiSeqs[0] = 2;
    // The two selections were written straight into the data, past the pickers, so the screen has
    // to be told to read them.
    screen->updateQResultUI();
    // Drops whatever was sent while the screen opened, leaving only what the button press causes.
    sent.clear();
    ASSERT_TRUE(tap(std::string(kEnhance) + "Btn_doqianghua"));
    EXPECT_EQ(sent, std::vector<int>{262});
    EXPECT_EQ(popUp(), "none");
    // The server refuses: nothing is posted; a second press asks for materials again.
    ASSERT_TRUE(tap(std::string(kEnhance) + "Btn_doqianghua"));
    // Still a single 262: the second press is stopped before anything is sent.
    EXPECT_EQ(sent, std::vector<int>{262});
    EXPECT_EQ(popUp(), text(1034));
}

TEST_F(QianghuaTest, EvolutionNeedsShowRedAndGreenAndTheAnswerRefetchesWhatTheServerTook) {
    addCard(1, 1300, 4, 1);  // four stars: 5 of 3001, 2 of 3002 and 1 of 3003
    addCard(2, 1302, 4);
    // Against the needs of 5, 2 and 1 these are too few, more than enough and exactly enough.
    data->playerInfo->materials = {{3001, {}, 3}, {3002, {}, 7}, {3003, {}, 1}};
    data->jMaincardSeq = 1;
    Qianghua* screen = open();
    ASSERT_TRUE(tap("Panel_all/img_tou/Btn_jinjie"));
    const std::string needs = std::string(kEvolve) + "Image_sucaidi/Panel_sucai/";
    auto* first = find<engine::Label>(needs + "Image_sucai0/Label_count");
    auto* second = find<engine::Label>(needs + "Image_sucai1/Label_count");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getText(), "3/5");
    EXPECT_EQ(first->getColor(), engine::Color3B(255, 0, 0));
    EXPECT_EQ(second->getText(), "7/2");
    EXPECT_EQ(second->getColor(), engine::Color3B(0, 255, 0));
    EXPECT_EQ(label(needs + "Image_sucai2/Label_count"), "1/1");
    // The four-star rule names three materials, so the fourth place stays blank.
    EXPECT_EQ(label(needs + "Image_sucai3/Label_count"), "");
    EXPECT_FALSE(screen->canEvolve());
    sent.clear();
    // Both a material and the secondary card are lacking at this point. Text 1036 here and 1035
    // further down show that the materials are checked first.
    ASSERT_TRUE(tap(std::string(kEvolve) + "Btn_dojinjie"));
    EXPECT_EQ(popUp(), text(1036));
    closePopUp();

    // Exactly the amount needed, which has to count as enough.
    data->playerInfo->materials[0].count = 5;
    screen->updateJResultUI();
    EXPECT_TRUE(screen->canEvolve());
    ASSERT_TRUE(tap(std::string(kEvolve) + "Btn_dojinjie"));
    EXPECT_EQ(popUp(), text(1035));  // no secondary card yet
    closePopUp();
    ASSERT_TRUE(tap(needs + "Btn_fuka"));
    auto* fuka = picker<XuankafukaJJ>(screen);
    ASSERT_NE(fuka, nullptr);
    // Seq 2 is the only candidate: 1302 is of the same character as the main card 1300.
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(fuka->cardButtons()[0]));
    ASSERT_TRUE(tap("img_zhong/panel_zhong/btn_queding"));
    step(1);
    EXPECT_EQ(data->jFukaSeq, 2);
    ASSERT_TRUE(tap(std::string(kEvolve) + "Btn_dojinjie"));
    // The two presses that ended in a message sent nothing; only the complete one did.
    EXPECT_EQ(sent, std::vector<int>{264});

    // The dispatcher has changed the main card and cleared the secondary one.
    data->jFukaSeq = -1;
    // Posted by hand in place of the server's answer. The handler takes the needs off the stored
    // counts, 5 - 5, 7 - 2 and 1 - 1, and then sends 214, 217 and 211 in that order.
    engine::NotificationCenter::getInstance()->postNotification("MSG_JINJIE_264");
    EXPECT_EQ(data->getOneMaterialNumById(3001), 0);
    EXPECT_EQ(data->getOneMaterialNumById(3002), 5);
    EXPECT_EQ(data->getOneMaterialNumById(3003), 0);
    EXPECT_EQ(find<engine::Button>(needs + "Btn_fuka")->getChildrenCount(), 0u);
    EXPECT_EQ(sent, (std::vector<int>{264, 214, 217, 211}));
}

TEST_F(QianghuaTest, TheNeedsShowForAMainCardPickedAfterTheTabOpenedEmpty) {
    addCard(1, 1300, 3);  // three stars: 3 of 3001 and 1 of 3002
    data->playerInfo->materials = {{3001, {}, 3}};
    open();
    ASSERT_TRUE(tap("Panel_all/img_tou/Btn_jinjie"));  // no main card: the tab is cleared
    ASSERT_TRUE(tap(std::string(kEvolve) + "Btn_maincard"));
    ASSERT_TRUE(tap("img_zhong/panel_zhong/ScrollView_card/1"));
    ASSERT_TRUE(tap("img_zhong/panel_zhong/btn_queding"));
    step(1);
    const std::string needs = std::string(kEvolve) + "Image_sucaidi/Panel_sucai/";
    EXPECT_EQ(label(needs + "Image_sucai0/Label_count"), "3/3");
    // The player owns no 3002 at all; a material without an entry is shown as a count of zero.
    EXPECT_EQ(label(needs + "Image_sucai1/Label_count"), "0/1");
}

TEST_F(QianghuaTest, TheGuideLeadsFromTheMainCardToTheFirstEnhancement) {
    addCard(1, 1300, 4);
    addCard(2, 1380, 1);
    // Set before the screen is opened, because the screen already carries step 22 when open()
    // returns.
    data->isXinshou = true;
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    std::vector<int> posted;
    // Records the step numbers carried by the notifications it observes. It writes through a
    // pointer into a vector local to the test, so it must be unregistered before that vector goes
    // away.
    struct Seen : engine::Ref {
        std::vector<int>* steps;
        void on(engine::Ref* object) {
            // Notifications without an object, or with one that is not an Integer, are passed
            // over.
            if (auto* value = dynamic_cast<engine::Integer*>(object))
                steps->push_back(value->getValue());
        }
    };
    Seen* seen = new Seen();
    seen->steps = &posted;
    for (const char* name : {"MSG_XSYD_25", "MSG_XSYD_29", "MSG_XSYD_31"})
        centre->addObserver(seen, &Seen::on, name);
    // Gives 0 both for a missing owner and for an owner without a guide, so 0 means that no step
    // is showing there.
    const auto guideStep = [](engine::Node* owner) {
        auto* guide = owner ? owner->getChildByTag<Xinshouyindao>(Xinshouyindao::kTag) : nullptr;
        return guide ? guide->getStep() : 0;
    };

    Qianghua* screen = open();
    EXPECT_EQ(guideStep(screen), 22);
    centre->postNotification("MSG_XSYD_22");
    auto* main = picker<XuankazhukaQH>(screen);
    ASSERT_NE(main, nullptr);
    // The guide moves with the player: it has left the screen and now sits on the picker that was
    // opened.
    EXPECT_EQ(guideStep(screen), 0);
    EXPECT_EQ(guideStep(main), 23);
    centre->postNotification("MSG_XSYD_23");
    EXPECT_TRUE(Xuanka::isMarked(main->cardButtons()[0]));
    EXPECT_EQ(guideStep(main), 24);
    centre->postNotification("MSG_XSYD_24");
    step(1);
    EXPECT_EQ(picker<XuankazhukaQH>(screen), nullptr);
    EXPECT_EQ(data->qMaincardSeq, 1);
    // Step 25 never shows on this screen; it is only announced, and the recorded list accounts for
    // it at the end.
    EXPECT_EQ(guideStep(screen), 26);
    centre->postNotification("MSG_XSYD_26");
    auto* materials = picker<XuankacailiaoQH>(screen);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(guideStep(materials), 27);
    centre->postNotification("MSG_XSYD_27");
    centre->postNotification("MSG_XSYD_28");
    step(1);
    EXPECT_EQ(data->sucaiSeqs[0], 2);
    EXPECT_EQ(guideStep(screen), 30);
    sent.clear();
    centre->postNotification("MSG_XSYD_30");
    EXPECT_EQ(sent, std::vector<int>{262});
    EXPECT_EQ(guideStep(screen), 0);
    // The announced steps, in order. They fill the gaps between the steps seen on the screen and
    // on the pickers.
    EXPECT_EQ(posted, (std::vector<int>{25, 29, 31}));
    // Unregistering comes before the release, so the centre is not left holding an observer whose
    // memory may be gone.
    centre->removeAllObservers(seen);
    seen->release();
    data->isXinshou = false;
}
