#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>

#include "data/TextCopy.h"
#include "data/TovaData.h"
#include "platform/Audio.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "support/TestEnv.h"

using tova::CardInfo;
using tova::TovaData;
using tova::TovaDataTestAccess;
using tova::test::TestEnv;

namespace {

// The defaults must be replaced before the rebuild: the other way round, the store would take its
// settings from whatever file the previous test left in place.
TovaData* freshStore(const char* defaultsName) {
    TestEnv::freshUserDefaults(defaultsName);
    return TovaDataTestAccess::rebuild();
}

// The id is offset from the seq, so card(2, ...) has id 1002 and a lookup that mixes up the two
// numbers cannot pass by accident.
CardInfo card(int seq, int atk, int hp) {
    CardInfo c;
    c.id = 1000 + seq;
    c.seq = seq;
    c.atk = atk;
    c.hp = hp;
    return c;
}

}  // namespace

TEST(TovaDataTest, FirstLaunchWritesMusicSettingsAndASecondLaunchReadsThemBack) {
    TovaData* data = freshStore("first-launch");
    EXPECT_TRUE(data->musicOn);
    EXPECT_FLOAT_EQ(data->musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(data->effectsVolume, 0.3f);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), 0.3f);

    // What was flushed is on disk: a new store object reading a reloaded file sees it.
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    const std::string file = defaults->getFilePath();
    // Setting the same path again forces a reload, so the checks below see what reached the file
    // and not values still held in memory.
    defaults->setFilePath(file);
    EXPECT_EQ(defaults->getIntegerForKey("firstlogin"), 1);
    EXPECT_TRUE(defaults->getBoolForKey("isMusicOn"));

    // Both values differ from the first-launch ones (true and 0.5), so a rebuild that fell back to
    // those would be noticed.
    data->musicOn = false;
    data->musicVolume = 0.8f;
    data->saveMusicSettings();
    defaults->setFilePath(file);
    data = TovaDataTestAccess::rebuild();
    EXPECT_FALSE(data->musicOn);
    EXPECT_FLOAT_EQ(data->musicVolume, 0.8f);
}

// With nothing parsed there is no "firstlogin" mark, so the store takes the first-launch branch
// and its 0.5 volume. The broken file has to exist before setFilePath, which loads it.
TEST(TovaDataTest, UnreadableDefaultsCountAsAFirstLaunch) {
    const std::string dir = TestEnv::makeDir("broken-defaults");
    tova::test::writeFile(dir + "UserDefault.xml", "<<not xml");
    engine::UserDefault::getInstance()->setFilePath(dir + "UserDefault.xml");
    TovaData* data = TovaDataTestAccess::rebuild();
    EXPECT_TRUE(data->musicOn);
    EXPECT_FLOAT_EQ(data->musicVolume, 0.5f);
}

TEST(TovaDataTest, ConstructionValues) {
    TovaData* data = freshStore("construction");
    EXPECT_EQ(data->channelId, 1);
    EXPECT_EQ(data->curZhangId, 1);
    EXPECT_EQ(data->maxZhangId, 1);
    EXPECT_EQ(data->battleWin, 0);
    EXPECT_EQ(data->maxActionPoints, 50);
    EXPECT_EQ(data->actionPointPeriod, 60);
    // The unset credentials hold the four-letter text "null", not a null pointer or an empty
    // string, so code testing for absence must compare text.
    EXPECT_STREQ(data->regUsername, "null");
    EXPECT_STREQ(data->regPassword, "null");
    EXPECT_EQ(data->language, "Chinese");
    EXPECT_EQ(data->desKey, "Pz3nVd8Y");
    EXPECT_EQ(std::string(data->resourceDir),
              engine::FileUtils::getInstance()->getWritablePath() + "resources/");
    for (int seq : data->sucaiSeqs) EXPECT_EQ(seq, -1);
    EXPECT_EQ(data->qMaincardSeq, -1);
    EXPECT_EQ(data->jMaincardSeq, -1);
    EXPECT_EQ(data->jFukaSeq, -1);

    EXPECT_STREQ(TovaData::accountActionNames[4], "createPayOrder");
}

TEST(TovaDataTest, NotificationNamesAreTheNinetyEightOfTheTable) {
    // Written out from the table of names, in its order (the store's order is its own).
    const std::set<std::string> expected = {
        "refresh_zhang",
        "refresh_q_selectedmaincard",
        "refresh_j_selectedmaincard",
        "refresh_j_selectedsecondcard",
        "refresh_gushinei_xiaoguan",
        "del_addedlayer",
        "action_maincardjingyan",
        "refresh_kazu",
        "conversation_over_timing_1",
        "conversation_over_timing_2",
        "conversation_over_timing_3",
        "conversation_over_timing_4",
        "conversation_over_timing_5",
        "add_buydiamond_ani",
        "buy_diamond_error",
        "to_root_scene",
        "show_carddetail_over",
        "MSG_FIRSTLINK_999",
        "MSG_CREATECHAR_201",
        "MSG_GETCHARINFO_211",
        "MSG_GETPROPINFO_212",
        "MSG_GETEQUIPINFO_213",
        "MSG_GETALLCARD_214",
        "MSG_GETJINDU_215",
        "MSG_GETMATERIAL_217",
        "MSG_GETTRANSITINFO_219",
        "MSG_GETSOCIALCARDINFO_220",
        "MSG_STORELIST_301",
        "MSG_GETDIAMONDLIST_304",
        "MSG_GETGONGGAO_218",
        "MSG_SENDKAZU_222",
        "MSG_UPDATESOCIALCARD_505",
        "MSG_ZHANDOUKAISHI_252",
        "MSG_NEWZHANDOUKAISHI_253",
        "MSG_NEWZHANDOUSHENGLI_256",
        "MSG_QIANGHUA_262",
        "MSG_JINJIE_264",
        "MSG_BUYZUANSHI_302",
        "MSG_BUYGOODS_303",
        "MSG_YICICHOUKA_312",
        "MSG_SHICICHOUKA_314",
        "MSG_GETLOGINPRIZE_401",
        "MSG_CHARGETRANSIT_402",
        "MSG_GETFRIENDLIST_501",
        "MSG_SENDFRIENDREQ_502",
        "MSG_ACCEPTFRIENDREQ_503",
        "MSG_REFUSEFRIENDREQ_504",
        "MSG_SEARCHFRIEND_506",
        "MSG_DELFRIEND_507",
        "MSG_GETFRIENDREQ_508",
        "MSG_GETRANDOMFRIENDLIST_509",
        "MSG_XSYD_1",
        "MSG_XSYD_2",
        "MSG_XSYD_3",
        "MSG_XSYD_4",
        "MSG_XSYD_5",
        "MSG_XSYD_6",
        "MSG_XSYD_7",
        "MSG_XSYD_8",
        "MSG_XSYD_9",
        "MSG_XSYD_10",
        "MSG_XSYD_11",
        "MSG_XSYD_12",
        "MSG_XSYD_13",
        "MSG_XSYD_14",
        "MSG_XSYD_15",
        "MSG_XSYD_16",
        "MSG_XSYD_17",
        "MSG_XSYD_18",
        "MSG_XSYD_19",
        "MSG_XSYD_20",
        "MSG_XSYD_21",
        "MSG_XSYD_22",
        "MSG_XSYD_23",
        "MSG_XSYD_24",
        "MSG_XSYD_25",
        "MSG_XSYD_26",
        "MSG_XSYD_27",
        "MSG_XSYD_28",
        "MSG_XSYD_29",
        "MSG_XSYD_30",
        "MSG_XSYD_31",
        "MSG_XSYD_32",
        "refresh_q_selectedsucaicard",
        "refresh_logininfo",
        "shake_bg",
        "enable_btns",
        "disable_btns",
        "buy_diamond_success",
        "buy_diamond_failed",
        "remove_waiterlayer",
        "update_loadingbar",
        "add_waitlayer",
        "del_waitlayer",
        "MSG_REGISTER_200",
        "MSG_LOGIN_202",
        "MSG_ZHANDOUSHENGLI_255",
        "MSG_HEARTBEAT_666",
    };
    // A set silently merges repeated literals, so this count first shows that the list above has
    // no duplicate. Together with the size check on the store's own table, equal sets then mean
    // that each name occurs there exactly once.
    ASSERT_EQ(expected.size(), 98u);
    const auto& names = TovaData::notificationNames();
    EXPECT_EQ(names.size(), 98u);  // no name twice
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

// The keys are spelled out here because a store that renamed one would still read back its own
// writes, yet would lose the settings already saved on a player's device.
TEST(TovaDataTest, MusicSettingsLiveUnderTheirThreeKeys) {
    // First launch: written under exactly these names.
    freshStore("keys-first");
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    EXPECT_EQ(defaults->getIntegerForKey("firstlogin"), 1);
    // The fallback arguments are the opposite of what is expected (false, and -1 for the volume),
    // so a missing key fails instead of passing on its default.
    EXPECT_TRUE(defaults->getBoolForKey("isMusicOn", false));
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("MusicVol", -1.0f), 0.5f);

    // A later launch reads them from the same names.
    TestEnv::freshUserDefaults("keys-later");
    // Without this mark the rebuild would count as a first launch and use 0.5 and music on,
    // ignoring the two values set next.
    defaults->setIntegerForKey("firstlogin", 1);
    defaults->setBoolForKey("isMusicOn", false);
    defaults->setFloatForKey("MusicVol", 0.25f);
    TovaData* data = TovaDataTestAccess::rebuild();
    EXPECT_FALSE(data->musicOn);
    EXPECT_FLOAT_EQ(data->musicVolume, 0.25f);
}

TEST(TovaDataTest, BagQueriesAndDeckTotals) {
    TovaData* data = freshStore("queries");
    // An unknown seq yields a placeholder card whose id and seq are both -1, so callers test the
    // id rather than a pointer.
    EXPECT_EQ(data->getOneCardBySeq(-1).id, -1);
    EXPECT_EQ(data->getOneCardBySeq(-1).seq, -1);
    EXPECT_FALSE(data->isInKazuBySeq(5));  // before the first character answer
    // With no character data the deck counts as empty slots, and an empty slot holds -1, so asking
    // for -1 finds one.
    EXPECT_TRUE(data->isInKazuBySeq(-1));
    for (const CardInfo& slot : data->getKazuFromCardBag()) EXPECT_EQ(slot.id, -1);

    // The test keeps this pointer after handing it over and never deletes it. Later edits to the
    // slots and the totals read back both go through it, so the store has to work on this very
    // object.
    auto* base = new tova::BaseInfo();
    data->playerInfo->setBaseInfo(base);
    data->playerInfo->cards = {card(1, 100, 10), card(2, 200, 20), card(3, 300, 30)};
    CardInfo twin = card(2, 999, 99);  // same seq twice: the later one wins
    data->playerInfo->cards.push_back(twin);
    base->cardgroup[0] = 1;
    base->cardgroup[2] = 2;
    base->cardgroup[4] = 77;   // not in the bag
    base->deckAttack = 12345;  // the answer's figure is replaced by the sum
    // Slot 0 adds 100 and 10, slot 2 resolves to the twin and adds 999 and 99, and seq 77 adds
    // nothing, giving 1099 and 109. Taking the first card with seq 2 would give 300 and 30.
    data->computeDeckTotals();
    EXPECT_EQ(base->deckAttack, 100 + 999);
    EXPECT_EQ(base->deckHp, 10 + 99);

    // The result keeps slot positions: an empty slot, or one naming a card the bag lacks, stays as
    // a placeholder instead of closing the gap.
    const auto deck = data->getKazuFromCardBag();
    EXPECT_EQ(deck[0].seq, 1);
    EXPECT_EQ(deck[1].id, -1);
    EXPECT_EQ(deck[2].atk, 999);
    EXPECT_EQ(deck[4].id, -1);
    // Membership is decided by the deck slots alone: 77 counts although the bag lacks it, while
    // card 3 is owned but not in the deck.
    EXPECT_TRUE(data->isInKazuBySeq(77));
    EXPECT_FALSE(data->isInKazuBySeq(3));

    // For a repeated material id the last entry wins: id 5 gives 9, neither the first entry's 3
    // nor the sum 12. An absent id gives 0.
    data->playerInfo->materials = {{5, "a", 3}, {6, "b", 4}, {5, "c", 9}};
    EXPECT_EQ(data->getOneMaterialNumById(5), 9);
    EXPECT_EQ(data->getOneMaterialNumById(7), 0);

    data->playerInfo->cards = {card(1, 2000000000, 2000000000), card(2, 2000000000, -5)};
    base->cardgroup[0] = 1;
    base->cardgroup[2] = 2;
    base->cardgroup[4] = -1;
    // Attack would reach 4000000000, beyond a 32-bit int, and is held at 2147483647. Health is
    // 2000000000 - 5, which shows that a negative figure is added, not dropped.
    data->computeDeckTotals();  // absurd server figures: held in range, never overflowing
    EXPECT_EQ(base->deckAttack, INT32_MAX);
    EXPECT_EQ(base->deckHp, 1999999995);

    // An empty deck must overwrite the earlier totals with zero, not leave them standing.
    for (int& slot : base->cardgroup) slot = -1;
    data->computeDeckTotals();
    EXPECT_EQ(base->deckAttack, 0);
    EXPECT_EQ(base->deckHp, 0);
}

TEST(TovaDataTest, SelectionResets) {
    TovaData* data = freshStore("resets");
    data->qMaincardSeq = 1;
    data->jMaincardSeq = 2;
    data->jFukaSeq = 3;
    data->sucaiSeqs[9] = 4;
    // The narrow reset clears only the jFukaSeq selection here, leaving qMaincardSeq at 1 so that
    // the full reset below still has something to clear.
    data->resetSelectedFukaSeq();
    EXPECT_EQ(data->jFukaSeq, -1);
    EXPECT_EQ(data->qMaincardSeq, 1);
    data->resetAllSelectedSeq();
    EXPECT_EQ(data->qMaincardSeq, -1);
    EXPECT_EQ(data->jMaincardSeq, -1);
    EXPECT_EQ(data->sucaiSeqs[9], -1);
}

TEST(TovaDataTest, FriendListChangesTakeEveryEntryOfThePlayer) {
    TovaData* data = freshStore("friends");
    tova::PlayerInfo* p = data->playerInfo;
    const auto friendOf = [](int fid, const char* name) {
        tova::FriendInfo f;
        f.fid = fid;
        std::snprintf(f.fname, sizeof f.fname, "%s", name);
        return f;
    };
    const auto names = [](const std::vector<tova::FriendInfo>& list) {
        std::string shown;
        for (const tova::FriendInfo& f : list) shown += f.fname;
        return shown;
    };
    p->friends = {friendOf(1, "a"), friendOf(2, "b"), friendOf(1, "A")};
    p->removeFriend(1);
    EXPECT_EQ(names(p->friends), "b");
    p->removeFriend(9);  // not a friend: nothing changes
    EXPECT_EQ(names(p->friends), "b");

    p->friendReqs = {friendOf(3, "c"), friendOf(4, "d"), friendOf(3, "C")};
    p->settleFriendRequest(3, true);
    EXPECT_EQ(names(p->friends), "bcC");
    EXPECT_EQ(names(p->friendReqs), "d");
    p->settleFriendRequest(4, false);
    EXPECT_EQ(names(p->friends), "bcC");
    EXPECT_TRUE(p->friendReqs.empty());
}

TEST(TovaDataTest, ChapterTurnsStopAtTheFirstAndLastChapter) {
    TovaData* data = freshStore("chapters");
    data->maxZhangId = 2;
    EXPECT_EQ(data->curZhangId, 1);
    EXPECT_FALSE(data->turnChapter(false));
    EXPECT_EQ(data->curZhangId, 1);
    EXPECT_TRUE(data->turnChapter(true));
    EXPECT_EQ(data->curZhangId, 2);
    EXPECT_FALSE(data->turnChapter(true));
    EXPECT_EQ(data->curZhangId, 2);
    EXPECT_TRUE(data->turnChapter(false));
    EXPECT_EQ(data->curZhangId, 1);
}

// One second of the action-point clock with a ceiling of 50 and a period of 60.
TEST(TovaDataTest, ActionPointClock) {
    TovaData* data = freshStore("points");
    EXPECT_FALSE(data->tickActionPoints().shown);  // no character yet: nothing moves
    auto* base = new tova::BaseInfo();
    data->playerInfo->setBaseInfo(base);
    data->maxActionPoints = 50;
    data->actionPointPeriod = 60;
    const struct {
        int points, resume;  // before the second
        bool shown;          // the timer after it
        int seconds;         // its text, -1 for unchanged
        int pointsAfter, resumeAfter;
    } cases[] = {
        {10, 30, true, 30, 10, 29},   // counting down
        {10, 1, true, 1, 10, 0},      // the last second shows 00:01
        {10, 0, true, 60, 11, 59},    // a point, and the clock starts again
        {49, 0, true, -1, 50, -1},    // the last point: shown once more, then stopped
        {50, 0, true, -1, 50, -1},    // already at the ceiling: no point added
        {60, 0, true, -1, 60, -1},    // above it (a server figure): left as it is
        {50, -1, false, -1, 50, -1},  // stopped: hidden
        {20, -1, false, -1, 20, -1},  // stopped below the ceiling: only an answer restarts it
    };
    for (const auto& c : cases) {
        base->bction = c.points;
        base->resume = c.resume;
        const TovaData::ActionPointTimer timer = data->tickActionPoints();
        const std::string at = std::to_string(c.points) + "/" + std::to_string(c.resume);
        EXPECT_EQ(timer.shown, c.shown) << at;
        EXPECT_EQ(timer.seconds, c.seconds) << at;
        EXPECT_EQ(base->bction, c.pointsAfter) << at;
        EXPECT_EQ(base->resume, c.resumeAfter) << at;
    }

    // From one point short with one second to go: 00:01, then the last point, then hidden.
    base->bction = 49;
    base->resume = 1;
    EXPECT_EQ(data->tickActionPoints().seconds, 1);
    EXPECT_TRUE(data->tickActionPoints().shown);
    EXPECT_EQ(base->bction, 50);
    EXPECT_FALSE(data->tickActionPoints().shown);
}

TEST(TovaDataTest, MusicFollowsTheSwitch) {
    TovaData* data = freshStore("music");
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    // The engine is shared, so a track left playing by an earlier test would break the check that
    // nothing starts while the switch is off.
    audio->reset();
    data->musicOn = false;
    data->playMusicFightBoss();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    data->musicOn = true;
    data->setBgMusicOn(true);
    EXPECT_EQ(audio->currentBackgroundMusic(), "music/mbg.mp3");
    data->playMusicChouka();
    data->setBgMusicOn(true);  // something plays already: it keeps playing
    EXPECT_EQ(audio->currentBackgroundMusic(), "music/mck.mp3");

    data->musicOn = false;
    data->setBgMusicOn(false);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    data->musicVolume = 0.25f;
    data->setBgMusicVol(0.25f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.25f);
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    // The test never calls saveMusicSettings itself, so the reloaded file can hold false and 0.25
    // only if the two setter calls saved them.
    defaults->setFilePath(defaults->getFilePath());
    EXPECT_FALSE(defaults->getBoolForKey("isMusicOn", true));
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("MusicVol"), 0.25f);
}

// A 20-byte field holds at most 19 bytes and the terminator. When byte 19 falls inside a UTF-8
// character, the cut moves back to its start: 21 bytes of three-byte characters keep 18.
TEST(TextCopyTest, FieldsAreCutAtTheirSizeOnACharacterBoundary) {
    struct Case {
        const char* source;
        const char* kept;  // in a 20-byte field
    } cases[] = {
        {"short", "short"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrs"},                        // 19 bytes
        {"\xe5\xbc\xa0\xe4\xb8\x89\xe6\x9d\x8e\xe5\x9b\x9b\xe7\x8e\x8b\xe4\xba\x94",  // 6
                                                                                      // characters
         "\xe5\xbc\xa0\xe4\xb8\x89\xe6\x9d\x8e\xe5\x9b\x9b\xe7\x8e\x8b\xe4\xba\x94"},
        // Seven three-byte characters (21 bytes): the seventh would be cut, so it goes whole.
        {"\xe5\xbc\xa0\xe4\xb8\x89\xe6\x9d\x8e\xe5\x9b\x9b\xe7\x8e\x8b\xe4\xba\x94\xe5\x85\xad",
         "\xe5\xbc\xa0\xe4\xb8\x89\xe6\x9d\x8e\xe5\x9b\x9b\xe7\x8e\x8b\xe4\xba\x94"},
        // 18 ASCII bytes then a 3-byte character: only the ASCII fits.
        {"abcdefghijklmnopqr\xe4\xb8\x89", "abcdefghijklmnopqr"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char field[20];
        // Filling the field with 'x' exposes a missing terminator, which an already zeroed array
        // would hide.
        std::memset(field, 'x', sizeof field);
        // No size is passed, so it has to come from the array type; the destination must be a real
        // array, not a pointer to one.
        tova::copyText(field, c.source);
        EXPECT_STREQ(field, c.kept) << c.source;
    }
    char field[20];
    tova::copyText(field, static_cast<const char*>(nullptr));
    EXPECT_STREQ(field, "");

    tova::GameServer server;
    // 51 characters kept out of 60 means a 52-byte name field, with one byte for the terminator.
    tova::copyText(server.name, std::string(60, 'n'));
    EXPECT_EQ(std::strlen(server.name), 51u);
}
