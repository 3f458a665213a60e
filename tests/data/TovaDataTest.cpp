#include <gtest/gtest.h>

#include <climits>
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

TovaData* freshStore(const char* defaultsName) {
    TestEnv::freshUserDefaults(defaultsName);
    return TovaDataTestAccess::rebuild();
}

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
    defaults->setFilePath(file);
    EXPECT_EQ(defaults->getIntegerForKey("firstlogin"), 1);
    EXPECT_TRUE(defaults->getBoolForKey("isMusicOn"));

    data->musicOn = false;
    data->musicVolume = 0.8f;
    data->saveMusicSettings();
    defaults->setFilePath(file);
    data = TovaDataTestAccess::rebuild();
    EXPECT_FALSE(data->musicOn);
    EXPECT_FLOAT_EQ(data->musicVolume, 0.8f);
}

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

    const auto& names = TovaData::notificationNames();
    EXPECT_EQ(names.size(), 98u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 98u);
    EXPECT_STREQ(TovaData::accountActionNames[4], "createPayOrder");
}

TEST(TovaDataTest, BagQueriesAndDeckTotals) {
    TovaData* data = freshStore("queries");
    EXPECT_EQ(data->getOneCardBySeq(-1).id, -1);
    EXPECT_EQ(data->getOneCardBySeq(-1).seq, -1);
    EXPECT_FALSE(data->isInKazuBySeq(5));  // before the first character answer
    EXPECT_TRUE(data->isInKazuBySeq(-1));
    for (const CardInfo& slot : data->getKazuFromCardBag()) EXPECT_EQ(slot.id, -1);

    auto* base = new tova::BaseInfo();
    data->playerInfo->setBaseInfo(base);
    data->playerInfo->cards = {card(1, 100, 10), card(2, 200, 20), card(3, 300, 30)};
    CardInfo twin = card(2, 999, 99);  // same seq twice: the later one wins
    data->playerInfo->cards.push_back(twin);
    base->cardgroup[0] = 1;
    base->cardgroup[2] = 2;
    base->cardgroup[4] = 77;   // not in the bag
    base->deckAttack = 12345;  // the answer's figure is replaced by the sum
    data->computeDeckTotals();
    EXPECT_EQ(base->deckAttack, 100 + 999);
    EXPECT_EQ(base->deckHp, 10 + 99);

    const auto deck = data->getKazuFromCardBag();
    EXPECT_EQ(deck[0].seq, 1);
    EXPECT_EQ(deck[1].id, -1);
    EXPECT_EQ(deck[2].atk, 999);
    EXPECT_EQ(deck[4].id, -1);
    EXPECT_TRUE(data->isInKazuBySeq(77));
    EXPECT_FALSE(data->isInKazuBySeq(3));

    data->playerInfo->materials = {{5, "a", 3}, {6, "b", 4}, {5, "c", 9}};
    EXPECT_EQ(data->getOneMaterialNumById(5), 9);
    EXPECT_EQ(data->getOneMaterialNumById(7), 0);

    data->playerInfo->cards = {card(1, 2000000000, 2000000000), card(2, 2000000000, -5)};
    base->cardgroup[0] = 1;
    base->cardgroup[2] = 2;
    base->cardgroup[4] = -1;
    data->computeDeckTotals();  // absurd server figures: held in range, never overflowing
    EXPECT_EQ(base->deckAttack, INT32_MAX);
    EXPECT_EQ(base->deckHp, 1999999995);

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
    data->resetSelectedFukaSeq();
    EXPECT_EQ(data->jFukaSeq, -1);
    EXPECT_EQ(data->qMaincardSeq, 1);
    data->resetAllSelectedSeq();
    EXPECT_EQ(data->qMaincardSeq, -1);
    EXPECT_EQ(data->jMaincardSeq, -1);
    EXPECT_EQ(data->sucaiSeqs[9], -1);
}

TEST(TovaDataTest, MusicFollowsTheSwitch) {
    TovaData* data = freshStore("music");
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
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
    defaults->setFilePath(defaults->getFilePath());
    EXPECT_FALSE(defaults->getBoolForKey("isMusicOn", true));
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("MusicVol"), 0.25f);
}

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
        std::memset(field, 'x', sizeof field);
        tova::copyText(field, c.source);
        EXPECT_STREQ(field, c.kept) << c.source;
    }
    char field[20];
    tova::copyText(field, static_cast<const char*>(nullptr));
    EXPECT_STREQ(field, "");

    tova::GameServer server;
    tova::copyText(server.name, std::string(60, 'n'));
    EXPECT_EQ(std::strlen(server.name), 51u);
}
