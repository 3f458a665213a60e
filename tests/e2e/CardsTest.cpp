// The card screens against the development server, played by touch as a returning player plays
// them: the draw with its reveal, the enhancement and the evolution with their pickers. After
// each, the client's bag, materials and figures are those the server's database holds.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cards/TovaCardWidgets.h"
#include "e2e/E2eFixture.h"

namespace e2e {
namespace {

const char* const kEnhance = "Panel_all/panel_qianghua/Image_bg/";
const char* const kEvolve = "Panel_all/panel_jinjie/Image_bg/";
// A picker's card list; its cards are named by their seqs.
const std::string kPicked = "img_zhong/panel_zhong/ScrollView_card";

class CardsTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        tova::registerCardWidgets();  // as the launch does
    }
    // A character made on the screens, given `fixtures` (SQL with ":me" for its id) in the server's
    // database, then a new start of the game that loads it all and shuts the sign-in prize.
    void enterReturning(const std::string& account, const std::string& fixtures = "") {
        enter(account, "卡友");
        if (!fixtures.empty()) {
            std::string sql = fixtures;
            const std::string me = std::to_string(data->playerId);
            for (size_t at; (at = sql.find(":me")) != std::string::npos;) sql.replace(at, 3, me);
            ASSERT_TRUE(devtest::dbExec(db, sql)) << sql;
        }
        freshClient();
        enter(account, "unused");
        ASSERT_TRUE(hadRole);
        playOrFail("wait layer Qiandao 5\ntap img_zhong/img_compent/btn_guanbi\n");
    }
    void playOrFail(const std::string& lines) {
        ASSERT_TRUE(play("cards", lines)) << player->error() << "\n" << played << server.log();
    }

    // A level-1 card of the card table with its base figures, as the server makes one.
    static std::string card(int id) {
        const devtest::ContentRow row =
            devtest::contentRow("xml/card_dt.xml", {{"id", std::to_string(id)}});
        return "INSERT INTO cards (owner, card_id, lv, exp, atk, hp) VALUES (:me, " +
               std::to_string(id) + ", 1, 0, " + row.at("base_attack") + ", " + row.at("base_hp") +
               ");";
    }
    static std::string material(int id, int count) {
        return "INSERT INTO materials (owner, material_id, count) VALUES (:me, " +
               std::to_string(id) + ", " + std::to_string(count) + ");";
    }

    std::vector<CardKey> clientBag() const {
        std::vector<CardKey> bag = bagOf(data);
        std::sort(bag.begin(), bag.end());
        return bag;
    }
    std::vector<CardKey> serverBag() const {
        std::vector<CardKey> bag;
        for (const std::vector<int64_t>& r :
             devtest::dbRows(db,
                             "SELECT seq, card_id, lv, exp, atk, hp FROM cards WHERE owner = ? "
                             "ORDER BY seq",
                             data->playerId))
            bag.emplace_back(r[0], r[1], r[2], r[3], r[4], r[5]);
        return bag;
    }
    std::map<int, int> clientMaterials() const {
        std::map<int, int> held;
        for (const tova::MaterialInfo& m : data->playerInfo->materials)
            if (m.count > 0) held[m.id] = m.count;
        return held;
    }
    std::map<int, int> serverMaterials() const {
        std::map<int, int> held;
        for (const std::vector<int64_t>& r : devtest::dbRows(
                 db, "SELECT material_id, count FROM materials WHERE owner = ? AND count > 0",
                 data->playerId))
            held[static_cast<int>(r[0])] = static_cast<int>(r[1]);
        return held;
    }
    // Both sides hold the same bag, materials and figures.
    void expectBothSidesAgree() {
        EXPECT_EQ(clientBag(), serverBag());
        EXPECT_EQ(clientMaterials(), serverMaterials());
        EXPECT_EQ(base()->money, stored("money"));
        EXPECT_EQ(base()->diamond, stored("diamond"));
        EXPECT_EQ(base()->friendcoin, stored("friendcoin"));
    }
    // The seqs of the client's cards of type `id` outside the deck (the ones given), in bag order.
    std::vector<int> seqsOf(int id) const {
        std::vector<int> seqs;
        for (const tova::CardInfo& c : data->playerInfo->cards)
            if (c.id == id && !data->isInKazuBySeq(c.seq)) seqs.push_back(c.seq);
        return seqs;
    }
    const tova::CardInfo* cardOf(int seq) const {
        for (const tova::CardInfo& c : data->playerInfo->cards)
            if (c.seq == seq) return &c;
        return nullptr;
    }
};

TEST_F(CardsTest, DrawsAddTheRevealedCardsToBothBagsAndTakeTheirPrice) {
    enterReturning("cards01");
    const size_t before = data->playerInfo->cards.size();
    const int friendship = base()->friendcoin;
    const int diamonds = base()->diamond;
    playOrFail("tap Img_xiadi/Btn_chouka\nwait layer ChoukaWai 5\n");

    struct Draw {
        const char* offer;
        size_t cards;
        int friendship, diamonds;  // the price, from the draw table
    };
    const Draw draws[] = {{"Btn_youqing1", 1, 200, 0}, {"Btn_zuanshi6", 6, 0, 500}};
    size_t expected = before;
    int paidFriendship = 0, paidDiamonds = 0;
    for (const Draw& draw : draws) {
        SCOPED_TRACE(draw.offer);
        std::string lines = std::string("tap img_zhong/ListView_chouka/") + draw.offer +
                            "\nwait layer ChoukaNei 10\nwait touchable Btn_card1 10\n";
        for (size_t i = 1; i <= draw.cards; ++i) lines += "tap Btn_card" + std::to_string(i) + "\n";
        playOrFail(lines + "wait touchable Button_fanhui 5\ntap Button_fanhui\n");
        expected += draw.cards;
        paidFriendship += draw.friendship;
        paidDiamonds += draw.diamonds;

        ASSERT_EQ(data->drawnCards.size(), draw.cards);
        for (const tova::CardInfo& drawn : data->drawnCards) {
            const tova::CardInfo* held = cardOf(drawn.seq);
            ASSERT_NE(held, nullptr) << drawn.seq;
            EXPECT_EQ(held->id, drawn.id);
            EXPECT_EQ(devtest::dbInt(db, "SELECT card_id FROM cards WHERE seq = ?", drawn.seq),
                      drawn.id);
        }
        EXPECT_EQ(data->playerInfo->cards.size(), expected);
        EXPECT_EQ(base()->friendcoin, friendship - paidFriendship);
        EXPECT_EQ(base()->diamond, diamonds - paidDiamonds);
        expectBothSidesAgree();
    }
    // The coins the draw screen shows are the ones left.
    playOrFail("check img_zhong/Image_di/Lab_guanggao 友情点：" +
               std::to_string(friendship - paidFriendship) + "\n");
}

TEST_F(CardsTest, AnEnhancementConsumesItsMaterialsAndRaisesTheCardAsTheServerComputed) {
    // 廉颇 to enhance, fed two 秦国锐士 and a 列御寇 (100 + 100 + 150 experience).
    enterReturning("cards02", card(1250) + card(1370) + card(1370) + card(1060));
    const int main = seqsOf(1250).at(0);
    std::vector<int> materials = seqsOf(1370);
    materials.push_back(seqsOf(1060).at(0));
    const int gold = base()->money;

    std::string lines = "tap Img_xiadi/Btn_qianghua\nwait layer Qianghua 5\n";
    lines += std::string("tap ") + kEnhance + "Btn_maincard\nwait layer Xuanka 5\n";
    lines +=
        "tap " + kPicked + "/" + std::to_string(main) + "\ntap img_zhong/panel_zhong/btn_queding\n";
    lines += std::string("tap ") + kEnhance + "Image_sucaidi/Panel_sucai/Button_0\n";
    lines += "wait layer Xuanka 5\n";
    for (int seq : materials) lines += "tap " + kPicked + "/" + std::to_string(seq) + "\n";
    lines += "tap img_zhong/panel_zhong/btn_queding\n";
    lines += std::string("check ") + kEnhance + "Label_getexp 350\n";
    lines += std::string("tap ") + kEnhance + "Btn_doqianghua\n";
    lines += "wait notification MSG_QIANGHUA_262 10\nstep 2\n";
    playOrFail(lines);

    // The server's figures, shown on the screen and held by the store.
    const std::vector<std::vector<int64_t>> raised =
        devtest::dbRows(db, "SELECT lv, exp, atk, hp FROM cards WHERE seq = ?", main);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0][0], 3);  // 350 experience: 100 to level 2, 145 to level 3, 105 left
    EXPECT_EQ(raised[0][1], 105);
    const tova::CardInfo* held = cardOf(main);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::vector<int64_t>({held->lv, held->exp, held->atk, held->hp}), raised[0]);
    playOrFail(std::string("check ") + kEnhance + "img_dengji/Label_currlv 3\ncheck " + kEnhance +
               "img_zhandouli/Label_currattack " + std::to_string(raised[0][2]) + "\n");
    for (int seq : materials) {
        EXPECT_EQ(cardOf(seq), nullptr) << seq;
        EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM cards WHERE seq = ?", seq), 0) << seq;
    }
    EXPECT_EQ(base()->money, gold - 3 * 100);  // 100 a material at level 1
    expectBothSidesAgree();
}

TEST_F(CardsTest, AnEvolutionConsumesTheSecondCardAndTheMaterialsOnBothSides) {
    // Two 廉颇 (three stars: 3 of 3001, 1 of 3002 and 2000 gold), a spare 竹简 that stays.
    enterReturning("cards03", card(1250) + card(1250) + material(3001, 3) + material(3002, 2));
    const std::vector<int> copies = seqsOf(1250);
    ASSERT_EQ(copies.size(), 2u);
    const int gold = base()->money;

    std::string lines = "tap Img_xiadi/Btn_qianghua\nwait layer Qianghua 5\n";
    lines += "tap Panel_all/img_tou/Btn_jinjie\n";
    lines += std::string("tap ") + kEvolve + "Btn_maincard\nwait layer Xuanka 5\n";
    lines += "tap " + kPicked + "/" + std::to_string(copies[0]) +
             "\ntap img_zhong/panel_zhong/btn_queding\n";
    const std::string needs = std::string(kEvolve) + "Image_sucaidi/Panel_sucai/";
    lines += "check " + needs + "Image_sucai0/Label_count 3/3\n";
    lines += "check " + needs + "Image_sucai1/Label_count 2/1\n";
    lines += "tap " + needs + "Btn_fuka\nwait layer Xuanka 5\n";
    lines += "tap " + kPicked + "/" + std::to_string(copies[1]) +
             "\ntap img_zhong/panel_zhong/btn_queding\n";
    lines += std::string("tap ") + kEvolve + "Btn_dojinjie\n";
    lines += "wait notification MSG_JINJIE_264 10\n";
    PostLog posts;
    playOrFail(lines);
    // The answer changed the main card; the second card and what was paid are still the store's
    // until the bag, the materials and the character come back.
    const tova::CardInfo* evolved = cardOf(copies[0]);
    ASSERT_NE(evolved, nullptr);
    EXPECT_EQ(evolved->id, 1251);
    EXPECT_EQ(devtest::dbInt(db, "SELECT card_id FROM cards WHERE seq = ?", copies[0]), 1251);
    EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM cards WHERE seq = ?", copies[1]), 0);

    ASSERT_EQ(journey->await("MSG_GETCHARINFO_211"), RequestJourney::Answer::Notified);
    EXPECT_EQ(posts.count("MSG_GETALLCARD_214"), 1u);
    EXPECT_EQ(posts.count("MSG_GETMATERIAL_217"), 1u);
    EXPECT_EQ(cardOf(copies[1]), nullptr);
    EXPECT_EQ(clientMaterials(), (std::map<int, int>{{3002, 1}}));
    EXPECT_EQ(base()->money, gold - 2000);
    expectBothSidesAgree();
    // Nothing left to pick the second time: the evolved card has no second copy.
    playOrFail("tap " + needs + "Btn_fuka\nwait layer Xuanka 5\n");
    ASSERT_NE(player::Player::findWidget(kPicked), nullptr);
    EXPECT_EQ(player::Player::findWidget(kPicked + "/#1"), nullptr);
}

}  // namespace
}  // namespace e2e
