#include "data/TovaData.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "data/Notifications.h"
#include "data/Saturate.h"
#include "data/Settings.h"
#include "data/TextCopy.h"
#include "data/TextUtils.h"
#include "platform/Audio.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

namespace tova {

TovaData* TovaData::instance_ = nullptr;

const char* const TovaData::accountActionNames[5] = {"login", "fastlogin", "reg", "channelreg",
                                                     "createPayOrder"};

const std::vector<std::string>& TovaData::notificationNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(std::begin(notification::kTableNames),
                                   std::end(notification::kTableNames));
        for (int step = 1; step <= notification::kGuideSteps; ++step)
            n.push_back(notification::guideStep(step));
        return n;
    }();
    return names;
}

// The pointer is assigned only after the constructor has returned, so nothing the constructor runs
// may call getCData(): it would find null and begin a second store. The check takes no lock, so
// the first call has to be over before other threads use the store.
TovaData* TovaData::getCData() {
    if (!instance_) instance_ = new TovaData();
    return instance_;
}

TovaData::TovaData() {
    // 1. Containers, kept for the store's whole life.
    messageMailbox = new MessageMailbox();
    // Gives each table its own empty array through the list of member pointers. A load later swaps
    // the rows inside these arrays and not the arrays themselves, so a pointer to a table stays
    // valid across loads. The reference taken by new is given back in the destructor.
    for (engine::Array* TovaTables::*member : TovaTables::members())
        tables.*member = new engine::Array();
    conversationList = new engine::Array();

    // 2. Built-in values and settings.
    const Settings& settings = Settings::get();
    accountServerUrl = settings.accountUrl;
    channelId = 1;
    curZhangId = 1;

    // 3. The folder that receives updated resources.
    copyText(resourceDir, engine::FileUtils::getInstance()->getWritablePath() + "resources/");

    // 4. The tables are still empty here; the chapter map recomputes it when it opens.
    maxZhangId = getMaxZhangId();

    // 5. Player state and selections.
    battleWin = 0;
    playerInfo = new PlayerInfo();
    storeList = new StoreList();
    resetAllSelectedSeq();
    loginDays = 0;
    loginPrizeTaken = 0;
    // The music volume and the switch below are only starting values, since both branches of step
    // 6 set them again. The effects volume is not read from the store and stays at 0.3.
    musicVolume = effectsVolume = 0.3f;
    musicOn = false;
    maxActionPoints = 50;
    actionPointPeriod = 60;
    channelLoggedIn = false;

    // 6. Music settings; an unreadable store reads 0 and counts as a first launch.
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    // On a first launch the music starts switched on at volume 0.5. The flag is written together
    // with both music values, so a later launch that takes the other branch finds them in the
    // store.
    if (defaults->getIntegerForKey("firstlogin") == 0) {
        musicOn = true;
        musicVolume = 0.5f;
        defaults->setIntegerForKey("firstlogin", 1);
        defaults->setBoolForKey("isMusicOn", musicOn);
        defaults->setFloatForKey("MusicVol", musicVolume);
        defaults->flush();
    } else {
        musicOn = defaults->getBoolForKey("isMusicOn");
        musicVolume = defaults->getFloatForKey("MusicVol");
    }

    // 7. Volumes.
    engine::AudioEngine::getInstance()->setBackgroundMusicVolume(musicVolume);
    engine::AudioEngine::getInstance()->setEffectsVolume(effectsVolume);

    // 8. Vocabulary.
    desKey = settings.desKey;
    // This is the four-letter text "null", not an empty field, so a test for emptiness does not
    // recognise an unset name or password.
    copyText(regUsername, "null");
    copyText(regPassword, "null");
    payOrderId.clear();

    // 9. Texts are read from the "Chinese" column whatever the device language.
    language = "Chinese";
}

// The arrays are reference-counted and only released here, so one that is still retained elsewhere
// outlives the store. The mailbox, player and store list belong to the store alone and are
// deleted; deleting the player also deletes the records it owns.
TovaData::~TovaData() {
    for (engine::Array* table : tables.all()) table->release();
    conversationList->release();
    delete messageMailbox;
    delete playerInfo;
    delete storeList;
}

void TovaData::forgetPlayer() {
    delete playerInfo;
    playerInfo = new PlayerInfo();
    delete storeList;
    storeList = new StoreList();
    resetAllSelectedSeq();
    battleWin = 0;
    playerId = 0;
    loginDays = 0;
    loginPrizeTaken = 0;
    loginTime.clear();
    loginSkey.clear();
    payOrderId.clear();
    reportedPayOrderId.clear();
    diamondOrder = DiamondOrder();
    drawnCards.clear();
    prgParas.clear();
    curFbInfo = FbInfo();
    isXinshou = false;
    channelLoggedIn = false;
}

// Searches the whole bag without stopping at a match, so the last card wins if a sequence number
// occurs twice. Without a match the result is a default CardInfo. The caller gets a copy, and
// changes to it do not reach the bag.
CardInfo TovaData::getOneCardBySeq(int32_t seq) const {
    CardInfo found;
    for (const CardInfo& card : playerInfo->cards)
        if (card.seq == seq) found = card;
    return found;
}

// Keeps the slot positions: a card group of 7, -1, 9, -1, -1 fills entries 0 and 2 and leaves the
// others as default cards. A number that is missing from the bag also gives a default card, so
// callers cannot tell it from an empty slot by position alone.
std::array<CardInfo, 5> TovaData::getKazuFromCardBag() const {
    std::array<CardInfo, 5> deck;
    if (!playerInfo->baseInfo) return deck;
    for (size_t i = 0; i < deck.size(); ++i) {
        const int32_t seq = playerInfo->baseInfo->cardgroup[i];
        if (seq != -1) deck[i] = getOneCardBySeq(seq);
    }
    return deck;
}

// Passing -1 asks whether the deck has an empty slot, because empty slots hold that value.
bool TovaData::isInKazuBySeq(int32_t seq) const {
    if (!playerInfo->baseInfo) return seq == -1;  // no character yet: every slot is empty
    for (int32_t slot : playerInfo->baseInfo->cardgroup)
        if (slot == seq) return true;
    return false;
}

// Entries with the same id are not added up; the last one counts. Two entries with counts 3 and 5
// give 5, and an id that is not there gives 0.
int32_t TovaData::getOneMaterialNumById(int32_t id) const {
    int32_t count = 0;
    for (const MaterialInfo& material : playerInfo->materials)
        if (material.id == id) count = material.count;
    return count;
}

void TovaData::sumDeck(int32_t& attack, int32_t& hp) const {
    // Both results are cleared before the check for a character, so a caller reads 0 and not an
    // old value when there is none.
    attack = 0;
    hp = 0;
    const BaseInfo* base = playerInfo ? playerInfo->baseInfo : nullptr;
    if (!base) return;
    // The figures come from the server: sum wide and hold the result in range.
    int64_t attackSum = 0;
    // Two cards with 2,000,000,000 each already make 4,000,000,000, beyond the int32_t limit of
    // 2,147,483,647, so narrowing waits until the whole deck is added.
    int64_t hpSum = 0;
    for (int32_t seq : base->cardgroup) {
        if (seq == -1) continue;
        const CardInfo card = getOneCardBySeq(seq);
        attackSum += card.atk;
        hpSum += card.hp;
    }
    attack = saturateInt32(attackSum);
    hp = saturateInt32(hpSum);
}

// Stores the totals in the base info itself, as sumDeck() writes through references to its fields.
// They do not follow later changes, so this has to run again after the deck or its cards change.
void TovaData::computeDeckTotals() {
    BaseInfo* base = playerInfo->baseInfo;
    if (!base) return;
    sumDeck(base->deckAttack, base->deckHp);
}

void TovaData::spendMaterials(const std::map<int32_t, int32_t>& spent) {
    for (const auto& [id, count] : spent)
        for (MaterialInfo& material : playerInfo->materials)
            if (material.id == id) material.count = saturateInt32(int64_t{material.count} - count);
    createMaterialXMLFile(playerInfo->materials);
}

void TovaData::removeSucaiCards() {
    std::vector<CardInfo>& cards = playerInfo->cards;
    cards.erase(std::remove_if(
                    cards.begin(), cards.end(),
                    [this](const CardInfo& card) { return isContainNum(card.seq, sucaiSeqs, 10); }),
                cards.end());
    createCardXMLFile(cards);
}

bool TovaData::turnChapter(bool forward) {
    if (forward ? curZhangId >= maxZhangId : curZhangId < 2) return false;
    curZhangId += forward ? 1 : -1;
    return true;
}

TovaData::ActionPointTimer TovaData::tickActionPoints() {
    ActionPointTimer timer;
    BaseInfo* b = playerInfo->baseInfo;
    if (!b) return timer;
    if (b->resume >= 0) {
        timer.shown = true;
        if (b->resume != 0) {
            timer.seconds = b->resume;
        } else {
            // A point is due. At the ceiling the timer stays shown this second, with its last
            // text, and hides on the next.
            if (b->bction < maxActionPoints) b->bction += 1;
            if (b->bction >= maxActionPoints) {
                b->resume = -1;
            } else {
                b->resume = actionPointPeriod;
                timer.seconds = b->resume;
            }
        }
    }
    if (b->resume > 0) b->resume -= 1;
    return timer;
}

// As in the deck slots, -1 means that no card is chosen.
void TovaData::resetSelectedFukaSeq() {
    jFukaSeq = -1;
}

void TovaData::resetSelectedMaincardSeq() {
    qMaincardSeq = -1;
    jMaincardSeq = -1;
}

void TovaData::resetSelectedSucaiSeq() {
    // The loop variable must be a reference; a copy would leave the stored selections unchanged.
    for (int32_t& seq : sucaiSeqs) seq = -1;
}

void TovaData::resetAllSelectedSeq() {
    resetSelectedFukaSeq();
    resetSelectedMaincardSeq();
    resetSelectedSucaiSeq();
}

void TovaData::playMusicBg() {
    if (musicOn) engine::AudioEngine::getInstance()->playBackgroundMusic("music/mbg.mp3", true);
}

void TovaData::playMusicChouka() {
    if (musicOn) engine::AudioEngine::getInstance()->playBackgroundMusic("music/mck.mp3", true);
}

void TovaData::playMusicFightBoss() {
    if (musicOn) engine::AudioEngine::getInstance()->playBackgroundMusic("music/mbs.mp3", true);
}

void TovaData::playMUsicFightXiaoguan() {
    if (musicOn) engine::AudioEngine::getInstance()->playBackgroundMusic("music/mxg.mp3", true);
}

// The argument only starts or stops playback. The caller sets musicOn beforehand, because
// playMusicBg() stays silent while it is false and saveMusicSettings() stores musicOn, not the
// argument. Music that is already playing goes on without a restart.
void TovaData::setBgMusicOn(bool on) {
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    if (!on)
        audio->stopBackgroundMusic();
    else if (!audio->isBackgroundMusicPlaying())
        playMusicBg();
    saveMusicSettings();
}

// Applies the argument to the audio engine, while the value saved is musicVolume, so the caller
// updates that member first.
void TovaData::setBgMusicVol(float volume) {
    engine::AudioEngine::getInstance()->setBackgroundMusicVolume(volume);
    saveMusicSettings();
}

void TovaData::saveMusicSettings() {
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->setBoolForKey("isMusicOn", musicOn);
    defaults->setFloatForKey("MusicVol", musicVolume);
    defaults->flush();
}

// --- records ---------------------------------------------------------------------------------

PlayerInfo::~PlayerInfo() {
    // The player owns these four records; one that was never set is null, and deleting null does
    // nothing.
    delete channelUser;
    delete baseInfo;
    delete ptJindu;
    delete hdJindu;
}

// Takes ownership of a record made with new; null just removes the current one. Passing the record
// already held must change nothing, as it would otherwise be deleted and then kept. Deck totals
// stored by computeDeckTotals() disappear with the old record.
void PlayerInfo::setBaseInfo(BaseInfo* info) {
    if (info == baseInfo) return;
    delete baseInfo;
    baseInfo = info;
}

// Ownership passes as in setBaseInfo(), and pointers to the previous record are invalid after the
// call.
void PlayerInfo::setChannelUser(ChannelUserInfo* info) {
    if (info == channelUser) return;
    delete channelUser;
    channelUser = info;
}

// Replaces only this progress record; the one in hdJindu is separate, so one object must never be
// given to both setters, or it would be deleted twice.
void PlayerInfo::setPtJindu(FbJindu* jindu) {
    if (jindu == ptJindu) return;
    delete ptJindu;
    ptJindu = jindu;
}

void PlayerInfo::setHdJindu(FbJindu* jindu) {
    if (jindu == hdJindu) return;
    delete hdJindu;
    hdJindu = jindu;
}

namespace {

void removePlayer(std::vector<FriendInfo>& list, int32_t fid) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [fid](const FriendInfo& f) { return f.fid == fid; }),
               list.end());
}

}  // namespace

void PlayerInfo::removeFriend(int32_t fid) {
    removePlayer(friends, fid);
}

void PlayerInfo::settleFriendRequest(int32_t fid, bool accepted) {
    if (accepted)
        for (const FriendInfo& request : friendReqs)
            if (request.fid == fid) friends.push_back(request);
    removePlayer(friendReqs, fid);
}

}  // namespace tova
