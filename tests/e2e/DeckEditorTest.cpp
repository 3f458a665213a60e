#include <algorithm>
#include <string>

#include "cards/KazubianchengNew.h"
#include "cards/TovaCardWidgets.h"
#include "e2e/E2eFixture.h"
#include "ui/TouchDispatcher.h"

namespace e2e {
namespace {

// Opens the deck editor over the running scene, drags the list card of `seq` onto deck slot
// `slot` and presses back.
void editDeck(int seq, int slot) {
    tova::registerCardWidgets();  // as the launch does
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    tova::KazubianchengNew* editor = tova::KazubianchengNew::create();
    ASSERT_NE(editor, nullptr);
    scene->addChild(editor, tova::KazubianchengNew::kZOrder);
    engine::Director::getInstance()->stepFrames(1);
    ASSERT_EQ(editor->problems(), 0);
    tova::TovaCardBtn* card = editor->getOneBtnBySeq(seq);
    ASSERT_NE(card, nullptr) << seq;
    auto* touch = engine::TouchDispatcher::getInstance();
    const engine::Vec2 from = engine::TouchDispatcher::worldCentreOf(card);
    const engine::Vec2 to = engine::TouchDispatcher::worldCentreOf(editor->deckSlot(slot));
    ASSERT_TRUE(touch->touchBegan(from));
    ASSERT_EQ(touch->getTouchedWidget(), card);
    touch->touchMoved(to);
    touch->touchEnded(to);
    ASSERT_TRUE(touch->tap("Image_zhong/Image_fanhui/Btn_fanhui"));
}

}  // namespace

TEST_F(E2eTest, ADeckChangedInTheEditorIsSavedAndComesBackAfterANewLogin) {
    enter("deck01", "排兵者");
    // A card of its own character outside the deck, put in the bag as a test fixture and loaded
    // the way the client loads everything.
    ASSERT_TRUE(
        devtest::dbExec(db, "INSERT INTO cards (owner, card_id, lv, exp, atk, hp) VALUES (" +
                                std::to_string(data->playerId) + ", 1380, 1, 0, 300, 600)"));
    ASSERT_EQ(journey->exchange(tova::TovaRequests::getAllCard(), "MSG_GETALLCARD_214"),
              RequestJourney::Answer::Notified);
    int added = -1;
    for (const tova::CardInfo& c : data->playerInfo->cards)
        if (c.id == 1380) added = c.seq;
    ASSERT_NE(added, -1);
    ASSERT_FALSE(data->isInKazuBySeq(added));

    PostLog posts;
    editDeck(added, 4);
    ASSERT_EQ(journey->await("MSG_SENDKAZU_222"), RequestJourney::Answer::Notified)
        << journey->refusal() << "\n"
        << server.log();
    engine::Director::getInstance()->stepFrames(1);
    EXPECT_EQ(posts.count("refresh_kazu"), 1u);
    EXPECT_EQ(stored("deck4"), added);
    int deck[5];
    std::copy(std::begin(base()->cardgroup), std::end(base()->cardgroup), deck);
    const int attack = base()->deckAttack;

    freshClient();
    enter("deck01", "unused");
    EXPECT_TRUE(std::equal(std::begin(deck), std::end(deck), std::begin(base()->cardgroup)));
    EXPECT_EQ(base()->cardgroup[4], added);
    data->computeDeckTotals();
    EXPECT_EQ(base()->deckAttack, attack);
}

}  // namespace e2e
