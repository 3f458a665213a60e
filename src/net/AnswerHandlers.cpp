// The command handlers of the dispatcher: what each server answer changes in the data store and
// which notification it posts.

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "data/Saturate.h"
#include "data/TextCopy.h"
#include "data/TextUtils.h"
#include "data/TovaData.h"
#include "net/JsonRead.h"
#include "net/SocketClient.h"
#include "net/SocketProtocolManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace tova {

using json::arrayRecords;
using json::intAt;
using json::isRecord;
using json::keyedRecords;
using json::member;
using json::textAt;

namespace {

TovaData* store() {
    return TovaData::getCData();
}
// The handlers use the result without a null check, so the store must hold a player record before
// an answer is dispatched.
PlayerInfo* player() {
    return store()->playerInfo;
}
// The character record; null until the first character answer, and answers that touch it before
// then change nothing of it.
BaseInfo* base() {
    return player()->baseInfo;
}

// Most notifications carry no object, and observers read the changed store instead; an object is
// passed where the answer holds something the store does not keep in that form, such as reward ids
// or a summary text.
void post(const char* name, engine::Ref* object = nullptr) {
    engine::NotificationCenter::getInstance()->postNotification(name, object);
}

// Balances and counts move by what the server says; a forged amount stops at the int32 range
// instead of overflowing.
void addTo(int32_t& value, int64_t amount) {
    // The sum is formed in 64 bits: 2147483600 plus 100 is 2147483700 there and is stored as
    // 2147483647.
    value = saturateInt32(int64_t{value} + amount);
}

// A level gain draws one full bar per level passed; no card gains more levels than its level table
// has rows, so a larger gain from a damaged answer draws this many at most (the last step keeps
// its level number).
constexpr int64_t kMaxFullBars = 1000;

// Here num is the amount gained, not the new total: holding 3 and receiving 2 gives 5. An id the
// player does not hold yet becomes a new entry with num as its count and price 0.
void mergeProp(const Json::Value& entry) {
    const int32_t id = intAt(entry, "id");
    const int32_t num = intAt(entry, "num");
    for (PropInfo& prop : player()->props)
        if (prop.id == id) {
            addTo(prop.count, num);
            return;
        }
    player()->props.push_back(SocketProtocolManager::assemblePropInfo(id, 0, num));
}

// Same rule as mergeProp: num is added to a material already held, or becomes the count of a new
// entry.
void mergeMaterial(const Json::Value& entry) {
    const int32_t id = intAt(entry, "id");
    const int32_t num = intAt(entry, "num");
    for (MaterialInfo& material : player()->materials)
        if (material.id == id) {
            addTo(material.count, num);
            return;
        }
    // The lookup supplies the whole record, so id and count have to be set after it or they would
    // be overwritten.
    MaterialInfo material = store()->addMaterialAnotherPropertiesById(id);
    material.id = id;
    material.count = num;
    player()->materials.push_back(material);
}

// Equipment is appended rather than counted up, since each piece has its own seq. The key names
// are parameters because a type 3 purchase sends "eid" and "eseq" where other answers send "id"
// and "seq".
void appendEquip(const Json::Value& entry, const char* idKey, const char* seqKey) {
    EquipInfo equip = SocketProtocolManager::assembleEquipInfo(intAt(entry, idKey), 0, 1);
    equip.seq = intAt(entry, seqKey);
    player()->equips.push_back(equip);
}

// Leaves the card file alone; the callers that rewrite it do so once, after their last card. The
// card is returned by value, so the caller's copy stays valid when a later append reallocates the
// vector.
CardInfo appendCard(const Json::Value& card) {
    const CardInfo info = SocketProtocolManager::assembleCardInfo(card);
    player()->cards.push_back(info);
    return info;
}

// Passes the full card list, not a change to it, so it has to run after the list in memory is up
// to date.
void rewriteCardFile() {
    store()->createCardXMLFile(player()->cards);
}

// An empty array or object counts as nothing, just like null.
bool nonEmpty(const Json::Value& value) {
    return !value.isNull() && !value.empty();
}

// Replaces the list, so a repeated answer leaves no duplicates. Without withFis, isFriend keeps
// the value a new FriendInfo has.
void fillFriends(std::vector<FriendInfo>& list, const Json::Value& entries, bool withFis) {
    list.clear();
    for (const Json::Value& entry : arrayRecords(entries, "fid", "friend")) {
        FriendInfo info = SocketProtocolManager::assembleFriendInfo(entry);
        if (withFis) info.isFriend = intAt(entry, "fis");
        list.push_back(info);
    }
}

// The filled part of the experience bar: 30 of 120 gives 0.25. The test on nexp also keeps a zero
// out of the division.
float barRatio(const CardInfo& card) {
    // A card at its last level may report no experience to go; its bar is full then.
    return card.nexp > 0 ? static_cast<float>(card.exp) / static_cast<float>(card.nexp) : 1.0f;
}

// The figures an enhancement or evolution answer gives its main card.
void takeGrowth(CardInfo& card, const Json::Value& a) {
    // These are new values, not gains, and overwrite the old ones. The card's id and cardClass are
    // left to handleEvolution, because an enhancement keeps both.
    card.lv = intAt(a, "lv");
    card.exp = intAt(a, "exp");
    card.hp = intAt(a, "hp");
    card.atk = intAt(a, "atk");
    card.nexp = intAt(a, "nexp");
    card.pexp = intAt(a, "pexp");
    card.sex = intAt(a, "sex");
}

// Builds a fresh record and installs it whole, so nothing of an earlier character answer is
// carried over.
void handleCharacter(const Json::Value& a, const char* name) {
    auto* info = new BaseInfo();
    // Taken from the store, where the answer to command 999 put it; that answer has to be handled
    // before this one.
    info->playerId = store()->playerId;
    info->sex = intAt(a, "sex");
    info->bction = intAt(a, "bction");
    info->resume = intAt(a, "resume");
    copyText(info->nick, textAt(a, "nick"));
    copyText(info->icon, textAt(a, "icon"));
    copyText(info->desc, textAt(a, "desc"));
    info->party = intAt(a, "party");
    info->money = intAt(a, "money");
    info->diamond = intAt(a, "diamond");
    info->head = intAt(a, "head");
    info->clothes = intAt(a, "clothes");
    info->weapon = intAt(a, "weapon");
    info->playerLv = intAt(a, "playerLv");
    info->playerExp = intAt(a, "playerExp");
    info->playerNeedExp = intAt(a, "playerNeedExp");
    info->friendcoin = intAt(a, "friendcoin");
    const std::vector<int> deck = splitStr2Int(textAt(a, "cardgroup"));
    // The deck has five slots: seven numbers fill it with the first five, and with three the last
    // two slots stay as the new record had them.
    for (size_t i = 0; i < deck.size() && i < 5; ++i) info->cardgroup[i] = deck[i];
    // Installed before computeDeckTotals, which gets no argument and so can find the new deck only
    // through the store.
    player()->setBaseInfo(info);
    store()->computeDeckTotals();
    store()->actionPointPeriod = intAt(a, "RTP");
    post(name);
}

// The four texts are parallel lists joined by position, and transitIds sets the number of items:
// with 4 ids and 2 names the last two items have an empty name, while a fifth name would be
// ignored.
void handleTransitList(const Json::Value& a, const char* name) {
    const std::vector<int> ids = splitStr2Int(textAt(a, "transitIds"));
    const std::vector<int> got = splitStr2Int(textAt(a, "isget"));
    const std::vector<std::string> names = splitStr(textAt(a, "names"));
    const std::vector<std::string> descs = splitStr(textAt(a, "descs"));
    // The four lists should be equally long; a shorter one reads as 0 or the empty text.
    for (size_t i = 0; i < ids.size(); ++i) {
        TransitInfo item;
        item.id = ids[i];
        item.isget = i < got.size() ? got[i] : 0;
        item.name = i < names.size() ? names[i] : std::string();
        item.desc = i < descs.size() ? descs[i] : std::string();
        player()->transits.push_back(item);
    }
    post(name);
}

// 255 and 256: rewards of a won battle. Returns the reward dictionary (autoreleased).
engine::Dictionary* applyBattleRewards(const Json::Value& a) {
    // The answer gives the new balance, so it is assigned, not added; 0 or less leaves the old
    // balance in place.
    if (BaseInfo* b = base(); b && intAt(a, "money") > 0) b->money = intAt(a, "money");
    // Created even when there is nothing to put in them, so observers find the three keys in the
    // dictionary after each won battle.
    engine::Array* propIds = engine::Array::create();
    engine::Array* matIds = engine::Array::create();
    engine::Array* cardIds = engine::Array::create();
    for (const Json::Value& kit : arrayRecords(member(a, "kits"), "id", "prop")) {
        propIds->addObject(engine::Integer::create(intAt(kit, "id")));
        mergeProp(kit);
    }
    for (const Json::Value& stuff : arrayRecords(member(a, "stuffs"), "id", "material")) {
        matIds->addObject(engine::Integer::create(intAt(stuff, "id")));
        mergeMaterial(stuff);
    }
    for (const Json::Value& card : arrayRecords(member(a, "cards"), "id", "card"))
        cardIds->addObject(engine::Integer::create(appendCard(card).id));
    // An empty text means no new progress for that mode. Passing it on would replace the stored
    // progress with one read from an empty text.
    if (const std::string pt = textAt(a, "taskpt"); !pt.empty())
        SocketProtocolManager::assembleFbJinduInfo(pt, 0);
    if (const std::string hd = textAt(a, "taskhd"); !hd.empty())
        SocketProtocolManager::assembleFbJinduInfo(hd, 1);
    engine::Dictionary* rewards = engine::Dictionary::create();
    rewards->setObject(cardIds, "cardIds");
    rewards->setObject(propIds, "propIds");
    rewards->setObject(matIds, "matIds");
    return rewards;
}

// Updates the main card, removes the cards spent on it and queues the steps of the experience bar
// animation. The notification goes out last, and also when the main card was not found.
void handleEnhancement(const Json::Value& a, const char* name) {
    TovaData* data = store();
    if (BaseInfo* b = base()) b->money = intAt(a, "money");
    bool found = false;
    CardInfo before, after;
    for (CardInfo& card : player()->cards) {
        if (card.seq != data->qMaincardSeq) continue;
        // Copies, not references: the bar is worked out after removeSucaiCards, so these figures
        // must not depend on what that does to the card list.
        before = card;
        takeGrowth(card, a);
        after = card;
        found = true;
    }
    data->removeSucaiCards();
    data->resetSelectedSucaiSeq();
    if (found) {  // without the main card there is no bar to animate
        const float r1 = barRatio(before);
        const float r2 = barRatio(after);
        // Within one level a single step from the old ratio to the new one is enough. An answer
        // with a lower level than before queues no step.
        if (after.lv == before.lv) {
            data->prgParas.push_back({0, r1, r2});
        } else if (after.lv > before.lv) {
            // In 64 bits: levels are whatever the answers said, so the gain may not fit an int32.
            const int64_t d = int64_t{after.lv} - before.lv;
            // Each step is a level offset with the ratios it runs between. From level 3 at 0.5 to
            // level 6 at 0.2 the steps are {0, 0.5, 1}, {1, 0, 1}, {2, 0, 1} and {3, 0, 0.2}.
            data->prgParas.push_back({0, r1, 1.0f});
            // The first and last levels have steps of their own, hence d - 1: a gain of 1 gives no
            // full bar, a gain of 5000 gives 1000.
            const int64_t fullBars = std::min(d - 1, kMaxFullBars);
            for (int64_t i = 1; i <= fullBars; ++i)
                data->prgParas.push_back({static_cast<int32_t>(i), 0.0f, 1.0f});
            // The offset is the true gain even when full bars were cut, so the 5000 above still
            // ends at offset 5000, limited to what an int32 holds.
            data->prgParas.push_back(
                {static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX)), 0.0f, r2});
        }
    }
    post(name);
}

// Finds the card by seq, which stays the same while its id changes to the evolved card's.
void handleEvolution(const Json::Value& a, const char* name) {
    TovaData* data = store();
    for (CardInfo& card : player()->cards) {
        if (card.seq != data->jMaincardSeq) continue;
        takeGrowth(card, a);
        card.id = intAt(a, "id");
        // Counted up here, not read from the answer, so handling the same answer twice would raise
        // it twice.
        addTo(card.cardClass, 1);
    }
    // After the loop, so the file is written with the new id and class.
    rewriteCardFile();
    data->resetSelectedFukaSeq();
    post(name);
}

// Each of the three lists is emptied before it is refilled, so a repeated answer replaces the
// shop. The diamond packages in the same StoreList have their own command and are not touched.
void handleStoreList(const Json::Value& a, const char* name) {
    StoreList* shop = store()->storeList;
    shop->libaos.clear();
    for (const Json::Value& gift : keyedRecords(member(a, "gifts"), "id", "gift")) {
        // Looked up first, then given the server's id and price, because the assignment fills the
        // whole record.
        LibaoInfo pack = store()->addLibaoAnotherPropertiesById(intAt(gift, "id"));
        pack.id = intAt(gift, "id");
        pack.price = intAt(gift, "pri");
        shop->libaos.push_back(pack);
    }
    shop->props.clear();
    for (const Json::Value& kit : keyedRecords(member(a, "kits"), "id", "prop"))
        shop->props.push_back(
            SocketProtocolManager::assemblePropInfo(intAt(kit, "id"), intAt(kit, "pri"), 1));
    shop->equips.clear();
    for (const Json::Value& equip : keyedRecords(member(a, "equips"), "id", "equipment"))
        shop->equips.push_back(
            SocketProtocolManager::assembleEquipInfo(intAt(equip, "id"), intAt(equip, "pri"), 1));
    post(name);
}

void handlePurchase(const Json::Value& a, const char* name) {
    if (BaseInfo* b = base()) {
        // Both balances are new totals, and 0 or less means unchanged. For that reason they are
        // not passed through addTo.
        if (intAt(a, "gold") > 0) b->money = intAt(a, "gold");
        if (intAt(a, "diamond") > 0) b->diamond = intAt(a, "diamond");
    }
    // Type 1 can bring props, materials, equipment and cards at once, type 2 one kind of prop and
    // type 3 equipment. Another type changes no more than the balances, and the notification is
    // posted in each case.
    switch (intAt(a, "type")) {
        case 1:
            for (const Json::Value& kit : arrayRecords(member(a, "kits"), "id", "prop"))
                mergeProp(kit);
            for (const Json::Value& stuff : arrayRecords(member(a, "stuffs"), "id", "material"))
                mergeMaterial(stuff);
            for (const Json::Value& equip : arrayRecords(member(a, "equips"), "id", "equipment"))
                appendEquip(equip, "id", "seq");
            for (const Json::Value& card : arrayRecords(member(a, "cards"), "id", "card"))
                appendCard(card);
            break;
        case 2: {
            // This answer has the prop's id under "kit" beside the other fields, so it is recast
            // into the entry mergeProp reads: kit 12 with num 3 becomes id 12, num 3.
            Json::Value single(Json::objectValue);
            single["id"] = intAt(a, "kit");
            single["num"] = intAt(a, "num");
            mergeProp(single);
            break;
        }
        case 3:
            for (const Json::Value& equip : arrayRecords(member(a, "equips"), "eid", "equipment"))
                appendEquip(equip, "eid", "eseq");
            break;
        default:
            break;
    }
    post(name);
}

// Replaces the package list. The prices are kept as the server's texts, not converted to numbers.
void handleDiamondList(const Json::Value& a, const char* name) {
    std::vector<DiamondInfo>& list = store()->storeList->diamonds;
    list.clear();
    for (const Json::Value& entry : keyedRecords(member(a, "diamonds"), "id", "diamond")) {
        DiamondInfo info;
        info.id = intAt(entry, "id");
        info.num = intAt(entry, "num");
        copyText(info.pri, textAt(entry, "pri"));
        copyText(info.desc, textAt(entry, "desc"));
        copyText(info.disc, textAt(entry, "disc"));
        copyText(info.hpri, textAt(entry, "hpri"));
        list.push_back(info);
    }
    post(name);
}

// Shared by the single and the multiple draw, which differ in where the cards are found. The cards
// go both into the player's collection and into drawnCards, which holds the latest draw alone.
void handleDraw(const Json::Value& a, const char* name, bool multiple) {
    TovaData* data = store();
    data->drawnCards.clear();
    static const char* const kMultiKeys[] = {"t0", "t1", "t2", "t3", "t4", "t5"};
    if (multiple) {
        // The keys are tried in order and a missing or damaged one is skipped, so an answer
        // without t3 still yields the other five cards.
        for (const char* key : kMultiKeys)
            if (isRecord(member(a, key), "id", "card"))
                data->drawnCards.push_back(appendCard(member(a, key)));
    } else if (isRecord(member(a, "true"), "id", "card")) {
        data->drawnCards.push_back(appendCard(member(a, "true")));
    }
    rewriteCardFile();
    if (BaseInfo* b = base()) {
        // The answer gives the price, not the new balance, so it is subtracted: from the friend
        // coins when tp is 0, otherwise from the diamonds. It is widened before the minus sign
        // because the negative of -2147483648 does not fit an int32.
        if (intAt(a, "tp") == 0)
            addTo(b->friendcoin, -int64_t{intAt(a, "cost")});
        else
            addTo(b->diamond, -int64_t{intAt(a, "cost")});
    }
    post(name);
}

void handleSignInPrize(const Json::Value& a, const char* name) {
    // Taken as the server counts it, whatever becomes of the screen's stamp and pop-up.
    store()->loginPrizeTaken = 1;
    if (BaseInfo* b = base()) {
        // Amounts here are gains and are added, unlike the totals in the battle and purchase
        // answers: 500 held and 50 given make 550.
        if (intAt(a, "money") > 0) addTo(b->money, intAt(a, "money"));
        if (intAt(a, "diamond") > 0) addTo(b->diamond, intAt(a, "diamond"));
    }
    // Each is one entry, or nothing (absent or empty) when the prize is of another kind.
    const auto given = [&a](const char* key, const char* what) {
        return nonEmpty(member(a, key)) && isRecord(member(a, key), "id", what);
    };
    if (given("props", "prop")) mergeProp(member(a, "props"));
    if (given("equips", "equipment")) appendEquip(member(a, "equips"), "id", "seq");
    if (given("cards", "card")) {
        appendCard(member(a, "cards"));
        // Inside the branch, since other prizes leave the card list and so the file unchanged.
        rewriteCardFile();
    }
    post(name, engine::String::create(textAt(a, "content")));
}

// Credits what was collected and posts a summary text for the pop-up. The collected items stay in
// the player's transits here; the transit screen removes them when it receives the notification.
void handleTransitCollection(const Json::Value& a, const char* name) {
    const int32_t money = intAt(a, "money");
    const int32_t diamond = intAt(a, "diamond");
    if (BaseInfo* b = base()) {
        if (money > 0) addTo(b->money, money);
        if (diamond > 0) addTo(b->diamond, diamond);
    }
    // Read into vectors first because they are used twice, for crediting and for the summary. The
    // summary counts entries, not pieces: one prop entry with num 5 appears as 1.
    const std::vector<Json::Value> props = arrayRecords(member(a, "props"), "id", "prop");
    const std::vector<Json::Value> equips = arrayRecords(member(a, "equips"), "id", "equipment");
    const std::vector<Json::Value> cards = arrayRecords(member(a, "cards"), "id", "card");
    for (const Json::Value& prop : props) mergeProp(prop);
    for (const Json::Value& equip : equips) appendEquip(equip, "id", "seq");
    for (const Json::Value& card : cards) appendCard(card);
    if (!cards.empty()) rewriteCardFile();
    const std::string summary = SocketProtocolManager::transitSummary(
        money, diamond, static_cast<int32_t>(props.size()), static_cast<int32_t>(cards.size()),
        static_cast<int32_t>(equips.size()));
    post(name, engine::String::create(summary));
}

// --- the answers that need no function of their own above -------------------------------------

void showPopUp(const char* text, long code);

// Whether `value` is an integer as the server writes its numbers and flags.
bool isWholeNumber(const Json::Value& value) {
    // Flags may come as true or as 1, and JsonCpp does not count a bool as an int, hence both
    // tests. The text "1" and the number 1.5 are refused.
    return value.isInt() || value.isBool();
}

void handleFirstLink(const Json::Value& a, const char* name) {
    // Whether the account has a character decides the way on: without a readable flag the
    // answer cannot be acted on.
    if (!isWholeNumber(member(a, "hadrole"))) {
        // No notification follows, and neither the player id nor anything else in the store is
        // changed.
        showPopUp("", NetError::kBadAnswer);
        return;
    }
    // Kept in the store because handleCharacter copies it into the character record later.
    store()->playerId = intAt(a, "playerId");
    engine::Dictionary* object = engine::Dictionary::create();
    object->setObject(engine::Integer::create(intAt(a, "hadrole")), "hadrole");
    post(name, object);
}

// The full inventory, so the list is emptied and num is taken as the count, where mergeProp would
// add it.
void handleProps(const Json::Value& a, const char* name) {
    player()->props.clear();
    for (const Json::Value& e : keyedRecords(member(a, "prop"), "id", "prop"))
        player()->props.push_back(
            SocketProtocolManager::assemblePropInfo(intAt(e, "id"), 0, intAt(e, "num")));
    post(name);
}

void handleEquips(const Json::Value& a, const char* name) {
    player()->equips.clear();
    for (const Json::Value& e : keyedRecords(member(a, "equip"), "id", "equipment"))
        appendEquip(e, "id", "seq");
    post(name);
}

// The full card list; the file is written once after the loop, not once per card.
void handleCards(const Json::Value& a, const char* name) {
    player()->cards.clear();
    for (const Json::Value& card : keyedRecords(member(a, "card"), "id", "card")) appendCard(card);
    rewriteCardFile();
    post(name);
}

// The two modes are 0 for "easy" and 1 for "hard". Unlike a battle's rewards, this answer sets
// both without testing for an empty text.
void handleProgress(const Json::Value& a, const char* name) {
    SocketProtocolManager::assembleFbJinduInfo(textAt(a, "easy"), 0);
    SocketProtocolManager::assembleFbJinduInfo(textAt(a, "hard"), 1);
    post(name);
}

void handleMaterials(const Json::Value& a, const char* name) {
    TovaData* data = store();
    std::vector<MaterialInfo>& materials = player()->materials;
    materials.clear();
    for (const Json::Value& e : keyedRecords(member(a, "material"), "id", "material")) {
        MaterialInfo material = data->addMaterialAnotherPropertiesById(intAt(e, "id"));
        material.id = intAt(e, "id");
        material.count = intAt(e, "num");
        materials.push_back(material);
    }
    // Written from the finished list, so the file matches what the store now holds.
    data->createMaterialXMLFile(materials);
    post(name);
}

void handleAnnouncement(const Json::Value& a, const char* name) {
    store()->gonggaoContent = textAt(a, "content");
    post(name);
}

void handleSocialCard(const Json::Value& a, const char* name) {
    if (BaseInfo* b = base()) b->socialCardSeq = intAt(a, "seq");
    post(name);
}

// 252 and 253: the battle start took its action points.
void handleBattleStart(const Json::Value& a, const char* name) {
    if (BaseInfo* b = base()) {
        // The points left after the start, as the server counts them; nothing is subtracted here.
        b->bction = intAt(a, "bction");
        b->resume = intAt(a, "resume");
    }
    post(name);
}

void handleBattleWin(const Json::Value& a, const char* name) {
    post(name, applyBattleRewards(a));
}

// Does what handleBattleWin does and also takes the player's new level figures, which go into the
// record and into the posted dictionary.
void handleBattleResult(const Json::Value& a, const char* name) {
    if (BaseInfo* b = base()) {
        b->playerLv = intAt(a, "playerLv");
        b->playerExp = intAt(a, "playerExp");
        b->playerNeedExp = intAt(a, "playerNeedExp");
        if (intAt(a, "friendCoin") > 0) b->friendcoin = intAt(a, "friendCoin");
    }
    // Called after the level figures are set; it may still change the money, and it returns the
    // dictionary the next lines extend.
    engine::Dictionary* rewards = applyBattleRewards(a);
    // Added even without a character record, so the observers get them either way. The key texts
    // are shared with those observers and have to be changed on both sides together.
    rewards->setObject(engine::Integer::create(intAt(a, "playerLv")), "newLv");
    rewards->setObject(engine::Integer::create(intAt(a, "playerExp")), "newExp");
    rewards->setObject(engine::Integer::create(intAt(a, "playerNeedExp")), "newReqExo");
    post(name, rewards);
}

void handleDiamondPurchase(const Json::Value& a, const char* name) {
    // The amount bought, not the new total; the same number is posted so that a screen can name
    // it.
    if (BaseInfo* b = base()) addTo(b->diamond, intAt(a, "diamond"));
    post(name, engine::Integer::create(intAt(a, "diamond")));
}

// A channel payment credits as a diamond purchase does; one that credits nothing is an error.
void handleChannelPurchase(const Json::Value& a, const char* name) {
    const int32_t diamond = intAt(a, "diamond");
    if (diamond <= 0) {
        post("buy_diamond_error");
        return;
    }
    if (BaseInfo* b = base()) addTo(b->diamond, diamond);
    post(name, engine::Integer::create(diamond));
}

// A list of players replaced: the requests come as "reqs", the others as "friends"; only the
// partner offers say which of them are friends ("fis").
template <std::vector<FriendInfo> PlayerInfo::*list>
void handlePlayers(const Json::Value& a, const char* name) {
    // The list is a template argument, so each list gets a function of its own with the signature
    // the table needs, and the key is chosen at compile time.
    constexpr bool requests = list == &PlayerInfo::friendReqs;
    fillFriends(player()->*list, member(a, requests ? "reqs" : "friends"),
                list == &PlayerInfo::randomFriends);
    post(name);
}

// Answers that only confirm: the screen that asked learns it from the notification alone.
void confirm(const Json::Value&, const char* name) {
    post(name);
}

void handleSingleDraw(const Json::Value& a, const char* name) {
    handleDraw(a, name, false);
}
void handleMultipleDraw(const Json::Value& a, const char* name) {
    handleDraw(a, name, true);
}

// What each answer does, by command id: the handler writes the store and posts `notification`
// (the channel payment alone may post another name instead).
// An id missing here has no handler (the heartbeat answer among them): its answer is dropped.
struct AnswerHandler {
    int commandId;
    const char* notification;
    void (*handle)(const Json::Value& answer, const char* notification);
};

// Commands 302 and 351 share a notification, so an observer of diamond purchases hears of both.
// The number in a name need not be the command id: 313 posts MSG_YICICHOUKA_312. Observers match
// the whole text, so a renamed entry has to be renamed in the screens too.
const AnswerHandler kAnswerHandlers[] = {
    {999, "MSG_FIRSTLINK_999", handleFirstLink},
    {201, "MSG_CREATECHAR_201", confirm},
    {211, "MSG_GETCHARINFO_211", handleCharacter},
    {212, "MSG_GETPROPINFO_212", handleProps},
    {213, "MSG_GETEQUIPINFO_213", handleEquips},
    {214, "MSG_GETALLCARD_214", handleCards},
    {215, "MSG_GETJINDU_215", handleProgress},
    {217, "MSG_GETMATERIAL_217", handleMaterials},
    {218, "MSG_GETGONGGAO_218", handleAnnouncement},
    {219, "MSG_GETTRANSITINFO_219", handleTransitList},
    {220, "MSG_GETSOCIALCARDINFO_220", handleSocialCard},
    {222, "MSG_SENDKAZU_222", confirm},
    {252, "MSG_ZHANDOUKAISHI_252", handleBattleStart},
    {253, "MSG_NEWZHANDOUKAISHI_253", handleBattleStart},
    {255, "MSG_ZHANDOUSHENGLI_255", handleBattleWin},
    {256, "MSG_NEWZHANDOUSHENGLI_256", handleBattleResult},
    {262, "MSG_QIANGHUA_262", handleEnhancement},
    {264, "MSG_JINJIE_264", handleEvolution},
    {301, "MSG_STORELIST_301", handleStoreList},
    {302, "MSG_BUYZUANSHI_302", handleDiamondPurchase},
    {303, "MSG_BUYGOODS_303", handlePurchase},
    {304, "MSG_GETDIAMONDLIST_304", handleDiamondList},
    {313, "MSG_YICICHOUKA_312", handleSingleDraw},
    {315, "MSG_SHICICHOUKA_314", handleMultipleDraw},
    {351, "MSG_BUYZUANSHI_302", handleChannelPurchase},
    {401, "MSG_GETLOGINPRIZE_401", handleSignInPrize},
    {402, "MSG_CHARGETRANSIT_402", handleTransitCollection},
    {501, "MSG_GETFRIENDLIST_501", handlePlayers<&PlayerInfo::friends>},
    {502, "MSG_SENDFRIENDREQ_502", confirm},
    {503, "MSG_ACCEPTFRIENDREQ_503", confirm},
    {504, "MSG_REFUSEFRIENDREQ_504", confirm},
    {505, "MSG_UPDATESOCIALCARD_505", confirm},
    {506, "MSG_SEARCHFRIEND_506", handlePlayers<&PlayerInfo::searchResults>},
    {507, "MSG_DELFRIEND_507", confirm},
    {508, "MSG_GETFRIENDREQ_508", handlePlayers<&PlayerInfo::friendReqs>},
    {509, "MSG_GETRANDOMFRIENDLIST_509", handlePlayers<&PlayerInfo::randomFriends>},
};

// Returns the first match, so a second entry with the same id would never run. Null means the
// answer has no handler.
const AnswerHandler* handlerFor(int id) {
    for (const AnswerHandler& entry : kAnswerHandlers)
        if (entry.commandId == id) return &entry;
    return nullptr;
}

}  // namespace

namespace {

// A static inside a function is created on first use, so the hook can be set at any time, even
// while other globals are being initialised.
SocketProtocolManager::PopUpHook& popUpHook() {
    static SocketProtocolManager::PopUpHook hook;
    return hook;
}

SocketProtocolManager::AnswerObserver& answerObserver() {
    static SocketProtocolManager::AnswerObserver observer;
    return observer;
}

void showPopUp(const char* text, long code) {
    // Without a hook the message goes to the log instead.
    if (popUpHook())
        popUpHook()(text, code);
    else
        engine::log("dispatcher: no pop-up to show \"%s\" (code %ld)", text, code);
}

}  // namespace

void SocketProtocolManager::setPopUpHook(PopUpHook hook) {
    // Replaces the earlier hook; an empty one brings back the log line.
    popUpHook() = std::move(hook);
}

void SocketProtocolManager::setAnswerObserver(AnswerObserver observer) {
    answerObserver() = std::move(observer);
}

// Takes one received entry from raw text to its handler: connection errors first, then parsing,
// then the server's own result, then the table. Each failed check ends the call before the store
// is touched. True means that a handler was run, not that it accepted the answer: handleFirstLink
// may show a pop-up and post nothing, and this still returns true.
bool SocketProtocolManager::handleEntry(int id, const std::string& body) {
    // Ids from -1999 to -1001 stand for errors, not commands: the id itself becomes the pop-up's
    // code and the body is not read.
    if (id >= -1999 && id <= -1001) {
        if (answerObserver()) answerObserver()(id, 0, std::string());
        showPopUp("", id);
        return false;
    }
    Json::Value answer;
    const bool parsed = json::parseObject(body, answer);
    // The observer is told before the checks below, so it also sees refused and unreadable
    // answers; a body that does not parse is reported with result 0.
    if (answerObserver()) answerObserver()(id, parsed ? json::intAt(answer, "result") : 0, body);
    // Without a whole-number result there is no telling success from refusal, so the answer is
    // treated as damaged.
    if (!parsed || !isWholeNumber(json::member(answer, "result"))) {
        showPopUp("", NetError::kBadAnswer);
        return false;
    }
    // Zero or less is a refusal by the server, whose own message is shown with code 0.
    if (json::intAt(answer, "result") <= 0) {
        showPopUp(json::textAt(answer, "message").c_str(), 0);
        return false;
    }
    const AnswerHandler* handler = handlerFor(id);
    if (!handler) return false;
    handler->handle(answer, handler->notification);
    return true;
}

// One pair per table entry, in table order; a notification shared by two commands appears twice.
std::vector<std::pair<int, std::string>> SocketProtocolManager::answerNotifications() {
    std::vector<std::pair<int, std::string>> table;
    for (const AnswerHandler& entry : kAnswerHandlers)
        table.emplace_back(entry.commandId, entry.notification);
    return table;
}

// Starts from the record looked up by id and lays the answer's figures over it, so the lookup must
// come first. The card is only built here; appendCard is what gives it to the player.
CardInfo SocketProtocolManager::assembleCardInfo(const Json::Value& json) {
    const int32_t id = intAt(json, "id");
    CardInfo card = store()->addCardAnotherPropertiesById(id);
    card.seq = intAt(json, "seq");
    card.id = id;
    card.lv = intAt(json, "lv");
    card.exp = intAt(json, "exp");
    card.atk = intAt(json, "atk");
    card.hp = intAt(json, "hp");
    card.nexp = intAt(json, "nexp");
    card.pexp = intAt(json, "pexp");
    return card;
}

// Price and count come from the caller because shop entries and owned props use them differently;
// the rest is what the lookup by id returns.
PropInfo SocketProtocolManager::assemblePropInfo(int32_t id, int32_t price, int32_t count) {
    PropInfo prop = store()->addPropAnotherPropertiesById(id);
    prop.id = id;
    prop.price = price;
    prop.count = count;
    return prop;
}

// The seq is not set here: appendEquip adds it for owned pieces, and shop entries are left without
// one.
EquipInfo SocketProtocolManager::assembleEquipInfo(int32_t id, int32_t price, int32_t count) {
    EquipInfo equip = store()->addEquipAnotherPropertiesById(id);
    equip.id = id;
    equip.price = price;
    equip.count = count;
    return equip;
}

// Leaves isFriend alone, as fillFriends sets it for the one list whose answer carries it.
FriendInfo SocketProtocolManager::assembleFriendInfo(const Json::Value& json) {
    FriendInfo info;
    info.flv = intAt(json, "flv");
    info.fid = intAt(json, "fid");
    info.fsex = intAt(json, "fsex");
    info.fcid = intAt(json, "fcid");
    info.fclv = intAt(json, "fclv");
    info.fchp = intAt(json, "fchp");
    info.fcatk = intAt(json, "fcatk");
    info.fcgroup = intAt(json, "fcgroup");
    info.fcstar = intAt(json, "fcstar");
    copyText(info.fname, textAt(json, "fname"));
    return info;
}

// The new object is handed over to the player through the setter for its mode, 0 or 1. With
// another mode nobody takes it, so it is deleted here.
void SocketProtocolManager::assembleFbJinduInfo(const std::string& text, int32_t mode) {
    auto* jindu = new FbJindu(FbJindu::fromText(text.c_str()));
    if (mode == 0)
        player()->setPtJindu(jindu);
    else if (mode == 1)
        player()->setHdJindu(jindu);
    else
        delete jindu;
}

// Money 100 and 2 props, with the rest 0, give "领取成功!获得 金币100枚 道具2个 !". Each part ends in a space,
// so one stands before the closing mark.
std::string SocketProtocolManager::transitSummary(int32_t money, int32_t diamond, int32_t props,
                                                  int32_t cards, int32_t equips) {
    // Each part only when its number is above 0, in this order.
    const std::pair<const char*, int32_t> parts[] = {{"金币%d枚 ", money},
                                                     {"钻石%d个 ", diamond},
                                                     {"道具%d个 ", props},
                                                     {"卡牌%d张个 ", cards},
                                                     {"装备%d个 ", equips}};
    std::string text = "领取成功!获得 ";
    char piece[64];
    for (const auto& [format, count] : parts) {
        if (count <= 0) continue;
        // The longest part takes 23 bytes in UTF-8 with a ten-digit number, well within the
        // buffer. A new part must keep to one %d, since the count is the sole argument.
        std::snprintf(piece, sizeof piece, format, count);
        text += piece;
    }
    return text + "!";
}

}  // namespace tova
