/*
 * Plays the way into the game and its battles without the screens, reporting each step as a line
 * of text. Login uses an HTTP call that returns its result directly; what follows goes through
 * step(), which sends one request and steps the director until a notification, a pop-up or the
 * deadline ends the wait. Results are read from the shared data store and from the notification
 * object kept in notified_. A failure is stored in error_ and ends the current run, except that a
 * lost battle may be tried again.
 */
#include "shell/Journey.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <thread>

#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "battle/BattleCore.h"
#include "battle/BattleSim.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "net/HttpManager.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/NotificationCenter.h"
#include "platform/ProtectedStorage.h"
#include "platform/UserDefault.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "shell/CustomPop.h"

namespace tova {

namespace {

TovaData* store() {
    return TovaData::getCData();
}

// The attribute lets the compiler check the arguments against the pattern, which is why strings
// are passed to it with c_str().
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::string text = engine::formatString(pattern, args);
    va_end(args);
    return text;
}

std::string resultText(int result) {
    switch (result) {
        case HttpManager::kAccepted:
            return "accepted";
        case HttpManager::kRefused:
            return "refused (0)";
        case HttpManager::kRefused3:
            return "refused (-3)";
        case HttpManager::kRefused4:
            return "refused (-4)";
        case HttpManager::kCannotConnect:
            return "the account service cannot be reached";
        case HttpManager::kEmptyReply:
            return "the account service closed without a reply";
        default:
            return format("result %d", result);
    }
}

// Mode 0 is normal and every other value counts as hard: 1, 2, 3 with mode 0 gives "1-2-3 normal".
std::string stageName(int32_t zhang, int32_t jie, int32_t guan, int32_t mode) {
    return format("%d-%d-%d %s", zhang, jie, guan, mode == 0 ? "normal" : "hard");
}

// A null pointer means there is no progress record and prints as "-".
std::string progressText(const FbJindu* jindu) {
    return jindu ? format("%d-%d-%d", jindu->zhang, jindu->jie, jindu->guan) : std::string("-");
}

// A null dictionary or a missing list gives an empty vector. Items that are not integers are
// skipped, so the result can be shorter than the list.
std::vector<int> integers(engine::Dictionary* dict, const char* key) {
    std::vector<int> values;
    if (auto* list = dict ? dict->get<engine::Array>(key) : nullptr)
        for (engine::Ref* item : *list)
            if (auto* value = dynamic_cast<engine::Integer*>(item))
                values.push_back(value->getValue());
    return values;
}

}  // namespace

// Receives the awaited notification; lives as long as the journey.
struct Journey::Observer : engine::Ref {
    // Set by the first notification of a wait and cleared when the next wait begins.
    bool fired = false;
};

Journey::Journey(Printer print, double waitSeconds)
    : print_(std::move(print)), waitSeconds_(waitSeconds), observer_(new Observer()) {
    // The scene every screen of this journey would stand on: the dispatcher first.
    scene_ = engine::Scene::create();
    // The journey holds its own reference, so scene_ stays valid until the destructor releases it
    // even if the director has moved to another scene.
    scene_->retain();
    scene_->addChild(SocketProtocolManager::create());
    // As the launch does: the refusals it reports are read off the pop-up.
    SocketProtocolManager::setPopUpHook(&CustomPop::show);
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene())
        director->replaceScene(scene_);
    else
        director->runWithScene(scene_);
    director->stepFrames(1);  // a new scene is applied at the start of the next frame
}

Journey::~Journey() {
    // Observers go first: their callback captures this journey and uses observer_, which is
    // released next.
    engine::NotificationCenter::getInstance()->removeAllObservers(observer_);
    observer_->release();
    if (notified_) notified_->release();
    // The connection is the journey's; its threads must not outlive it.
    SocketManager::getInstance()->stopSocket();
    scene_->release();
}

// The seed alone decides the name, so the same seed gives the same eight characters again. The
// range 0 to 35 covers the 36 symbols of the alphabet.
std::string Journey::fastLoginAccount(std::time_t seed) {
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::mt19937 generator(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> pick(0, 35);
    std::string account;
    for (int i = 0; i < 8; ++i) account += kAlphabet[pick(generator)];
    return account;
}

void Journey::say(const std::string& line) const {
    if (print_) print_(line);
}

// Returns false in every case, so that a caller can record the reason and leave with a single
// return statement. A later failure replaces the earlier text in error_.
bool Journey::fail(const std::string& what) {
    error_ = what;
    say("  FAILED: " + what);
    return false;
}

int Journey::registerChannel(const std::string& channelToken) {
    Json::Value body(Json::objectValue);
    body["channelId"] = store()->channelId;
    body["channelToken"] = channelToken;
    const int result = HttpManager::getInstance()->messageSend("channelreg", body);
    std::string line = "channel registration (channel " + std::to_string(store()->channelId) +
                       "): " + resultText(result);
    // The user is added only after an accepted registration; with a null pointer the line just
    // ends earlier.
    if (const ChannelUserInfo* user = store()->playerInfo->channelUser;
        result == HttpManager::kAccepted && user)
        line += std::string(", channel user ") + user->qId + " \"" + user->uName + "\"";
    say(line);
    if (result != HttpManager::kAccepted) fail("channel registration: " + resultText(result));
    return result;
}

// Serves registration and login alike: any action other than "reg" counts as a login. A login's
// name and password are stored before the request goes out, whatever the answer will be. The
// result code is returned unchanged, and a refusal is also recorded through fail().
int Journey::login(const std::string& action, const std::string& name,
                   const std::string& password) {
    const bool registration = action == "reg";
    if (!registration) {
        // Remembered as the last account, the password in the protected storage.
        engine::UserDefault::getInstance()->setStringForKey("username", name);
        engine::ProtectedStorage::getInstance()->setString("password", password);
        engine::UserDefault::getInstance()->flush();
    }

    Json::Value body(Json::objectValue);
    body["username"] = name;
    body["password"] = password;
    const int result = HttpManager::getInstance()->messageSend(action, body);
    say(action + " as " + name + ": " + resultText(result));
    if (result != HttpManager::kAccepted) {
        fail(action + ": " + resultText(result));
        return result;
    }
    // The lines about the day, the prize and the servers are for logins only.
    if (registration) return result;
    const TovaData* data = store();
    say(format("  login day %d, sign-in prize %s", data->loginDays,
               data->loginPrizeTaken ? "taken" : "waiting"));
    for (size_t i = 0; i < data->serverList.size(); ++i) {
        const GameServer& server = data->serverList[i];
        say(format("  server %zu: %s at %s:%d, state %d", i, server.name, server.ip,
                   server.socketPort, server.state));
    }
    say(format("  chosen server: %s", data->curServer.name));
    return result;
}

// await() takes any current pop-up as a refusal, so one left from an earlier step would end the
// next wait in its first round. Clearing the pointer as well makes sure of that.
void Journey::dismissPopUp() {
    if (CustomPop* pop = CustomPop::currentPop) pop->removeFromParentAndCleanup(true);
    CustomPop::currentPop = nullptr;
}

// Turns an asynchronous answer into a return value. Each round steps some frames, then looks for
// the notification, the pop-up and the deadline in that order, so a notification wins when both
// came in one round. As the frames come first, at least one round runs even with a wait of 0 s.
// The object kept in notified_ stays valid only until the next call.
Journey::Answer Journey::await(const std::string& notification) {
    if (notified_) notified_->release();
    notified_ = nullptr;
    refusal_.clear();
    refusalCode_ = 0;
    observer_->fired = false;
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->addObserver(observer_, notification, [this](engine::Ref* object) {
        // A second notification in the same wait is dropped; it would overwrite notified_ without
        // releasing the object held there.
        if (observer_->fired) return;
        observer_->fired = true;
        // The reference keeps the answer alive after the notification has been delivered, as
        // callers read it only once the wait is over.
        if (object) object->retain();
        notified_ = object;
    });

    // Time moves in whole frames: at 1/60 s per frame, 0.2 s makes 12 of them. For an interval
    // such as 0.5 s the quotient 0.4 rounds to 0, and the lower bound of 1 keeps the clock moving.
    engine::Director* director = engine::Director::getInstance();
    // One dispatcher tick (0.2 s of the virtual clock) per round.
    const int frames =
        std::max(1, static_cast<int>(std::lround(0.2 / director->getAnimationInterval())));
    // The limit is real time, unlike the virtual clock that advances only by stepping, because the
    // network needs real seconds. A wait of 1.5 s becomes 1500 ms.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(waitSeconds_ * 1000));
    Answer answer = Answer::TimedOut;
    while (true) {
        director->stepFrames(frames);
        if (observer_->fired) {
            answer = Answer::Notified;
            break;
        }
        // Refusals show up through the pop-up hook set in the constructor. Text and code are
        // copied now, since the next exchange removes the pop-up.
        if (CustomPop* pop = CustomPop::currentPop) {
            refusal_ = pop->shownText();
            refusalCode_ = CustomPop::currentCode;
            answer = Answer::Refused;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        // The answer comes from the network threads; give them the processor meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Done for all three outcomes, so that a later wait for the same name does not find this
    // callback still registered.
    centre->removeObserver(observer_, notification);
    return answer;
}

// The request may leave before the observer is registered, because the dispatcher hands out
// answers only while await() steps the frames.
Journey::Answer Journey::exchange(const Request& request, const std::string& notification) {
    dismissPopUp();
    TovaRequests::send(request);
    return await(notification);
}

// Reduces the three outcomes to a bool and puts the reason for a false into error_. After true,
// notified_ holds the answer's object, which may be null.
bool Journey::step(const Request& request, const std::string& notification,
                   const std::string& what) {
    switch (exchange(request, notification)) {
        case Answer::Notified:
            return true;
        case Answer::Refused:
            return fail(format("%s: refused with \"%s\" (code %ld)", what.c_str(), refusal_.c_str(),
                               refusalCode_));
        case Answer::TimedOut:
            break;
    }
    return fail(format("%s: no answer within %.0f s", what.c_str(), waitSeconds_));
}

bool Journey::connect() {
    const GameServer server = store()->curServer;
    // A port of 0 or an empty address means that login has not left a server in curServer, so no
    // socket is opened.
    if (server.socketPort <= 0 || server.ip[0] == '\0') return fail("no game server was chosen");
    say(format("socket to %s:%d", server.ip, server.socketPort));
    // The connection opens on the send thread; the first link waits in its queue meanwhile.
    SocketManager::getInstance()->startSocket(server.ip, server.socketPort);
    if (!step(TovaRequests::firstLink(), "MSG_FIRSTLINK_999", "first link")) return false;
    auto* answer = dynamic_cast<engine::Dictionary*>(notified_);
    // A missing "hadrole" is treated like 0: the player counts as new, and enter() goes on to
    // create a character.
    auto* role = answer ? answer->get<engine::Integer>("hadrole") : nullptr;
    hadRole_ = role && role->getValue() != 0;
    say(format("first link: player %d, %s", store()->playerId,
               hadRole_ ? "has a character" : "new player without a character"));
    return true;
}

bool Journey::announcement() {
    if (!step(TovaRequests::getGonggao(), "MSG_GETGONGGAO_218", "announcement")) return false;
    // Uses hadRole_ as connect() left it, so this has to run after it. A player whose character is
    // created later in the same run still counts as new here.
    store()->isXinshou = !hadRole_;
    say("announcement: " + store()->gonggaoContent);
    return true;
}

bool Journey::createCharacter(const std::string& nick) {
    // Text 1018 must already be in the data store: enter() calls this before load().
    const Request request = TovaRequests::createChar(nick, store()->getTextById(1018));
    if (!step(request, "MSG_CREATECHAR_201", "character creation")) return false;
    // Set only after the server's answer, so a refused creation leaves the player without a
    // character.
    hadRole_ = true;
    say("character created: " + nick);
    return true;
}

// Repeats the loading of the Gonggao screen: the tables first, then the same ten requests in the
// same order, each sent only after the previous answer. A table that could not be read lowers the
// count but does not stop the run, while a failed request does.
bool Journey::load() {
    size_t loaded = 0;
    const std::vector<TableLoadResult> tables = loadAllTables();
    for (const TableLoadResult& table : tables) loaded += table.loaded ? 1 : 0;
    say(format("loading: %zu of %zu configuration tables read", loaded, tables.size()));

    // The summaries below capture this pointer, so playerInfo has to remain the same object
    // throughout the chain; its fields are read afresh on each call.
    const PlayerInfo* player = store()->playerInfo;
    // The summary is a function and not a finished text, because the figures exist only after the
    // link's answer has arrived.
    struct Link {
        Request (*build)();
        const char* notification;
        const char* what;
        std::function<std::string()> summary;
    };
    const Link chain[] = {
        {TovaRequests::getPropInfo, "MSG_GETPROPINFO_212", "props",
         [player] { return format("%zu kinds", player->props.size()); }},
        {TovaRequests::getMaterialInfo, "MSG_GETMATERIAL_217", "materials",
         [player] { return format("%zu kinds", player->materials.size()); }},
        {TovaRequests::getEquipInfo, "MSG_GETEQUIPINFO_213", "equipment",
         [player] { return format("%zu pieces", player->equips.size()); }},
        {TovaRequests::getAllCard, "MSG_GETALLCARD_214", "cards",
         [player] { return format("%zu in the bag", player->cards.size()); }},
        {TovaRequests::getJindu, "MSG_GETJINDU_215", "stage progress",
         [player] {
             return "normal " + progressText(player->ptJindu) + ", hard " +
                    progressText(player->hdJindu);
         }},
        {TovaRequests::getCharInfo, "MSG_GETCHARINFO_211", "character",
         [player] {
             const BaseInfo* b = player->baseInfo;
             return b ? format("%s, level %d", b->nick, b->playerLv) : std::string("none");
         }},
        {TovaRequests::getStoreList, "MSG_STORELIST_301", "shop",
         [] {
             const StoreList* shop = store()->storeList;
             return format("%zu gift packs, %zu props, %zu equipment", shop->libaos.size(),
                           shop->props.size(), shop->equips.size());
         }},
        {TovaRequests::getTransitInfo, "MSG_GETTRANSITINFO_219", "transit station",
         [player] { return format("%zu items", player->transits.size()); }},
        {TovaRequests::getSocialCard, "MSG_GETSOCIALCARDINFO_220", "lent card",
         [player] {
             // The number is read from baseInfo, not from the answer's object; without a character
             // record the line says "none".
             return player->baseInfo ? format("seq %d", player->baseInfo->socialCardSeq)
                                     : std::string("none");
         }},
        {TovaRequests::getDiamondList, "MSG_GETDIAMONDLIST_304", "diamond packages",
         [] { return format("%zu offers", store()->storeList->diamonds.size()); }},
    };
    // Ten links of 10 each end at 100, matching the bar of the Gonggao screen.
    int percent = 0;
    for (const Link& link : chain) {
        if (!step(link.build(), link.notification, link.what)) return false;
        percent += 10;
        say(format("  %3d%%  %-17s %s", percent, link.what, link.summary().c_str()));
    }
    say("  " + figures());
    return true;
}

// The order follows what each step needs: login provides the server for connect(), and connect()
// sets hadRole_, which the announcement and the choice to create a character depend on. The first
// failure ends the entry. The nick is used only for a player without a character.
bool Journey::enter(const std::string& account, const std::string& nick) {
    // An empty account gets a generated name, and the name serves as its own password in the login
    // below.
    const std::string name = account.empty() ? fastLoginAccount(std::time(nullptr)) : account;
    if (login("fastlogin", name, name) != HttpManager::kAccepted) return false;
    if (!connect() || !announcement()) return false;
    if (!hadRole_ && !createCharacter(nick)) return false;
    return load();
}

bool Journey::fight(int32_t zhang, int32_t jie, int32_t guan, int32_t mode, int attempts) {
    TovaData* data = store();
    // A zhang_id of 0 marks a stage that was not found. The check comes before the store is
    // touched, so a wrong stage leaves the current selection as it was.
    const FbInfo stage = data->getFbGuanInfoById(zhang, jie, guan, mode);
    if (stage.zhang_id == 0)
        return fail("stage " + stageName(zhang, jie, guan, mode) + " is not in the stage table");
    // runBattle() takes no arguments and reads the stage from these fields, so they must be set
    // before the first attempt.
    data->curZhangId = zhang;
    data->curJieId = jie;
    data->curXiaoguanId = guan;
    data->fbMode = mode;
    data->curFbInfo = stage;
    // No partner borrowed.
    data->playerInfo->battleFriend = FriendInfo();
    data->playerInfo->battleFriend.fid = -1;
    // Only a lost battle leads to another attempt, which starts with a new request to the server;
    // a failed exchange ends the fight at once. With attempts at 0 no battle runs and the fight is
    // reported as not won.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        switch (runBattle()) {
            case Battle::Won:
                return true;
            case Battle::Failed:
                return false;
            case Battle::Lost:
                break;
        }
    }
    return fail(format("no win in %d battles", attempts));
}

// One battle is two exchanges around a local simulation: the server opens it, playBattle() decides
// it, and only a win is reported back. Lost tells fight() that it may try again, Failed that an
// exchange went wrong.
Journey::Battle Journey::runBattle() {
    TovaData* data = store();
    const std::string stage =
        stageName(data->curZhangId, data->curJieId, data->curXiaoguanId, data->fbMode);
    if (!step(TovaRequests::newZhandoukaishi(), "MSG_NEWZHANDOUKAISHI_253", "battle start"))
        return Battle::Failed;
    const BaseInfo* base = data->playerInfo->baseInfo;
    // battles_ counts over the whole journey and does not restart with a new stage. Without a
    // character record the figures print as 0.
    say(format("battle %d on %s: action points left %d (deck attack %d, hp %d)", ++battles_,
               stage.c_str(), base ? base->bction : 0, base ? base->deckAttack : 0,
               base ? base->deckHp : 0));

    // Each deal of the battle takes the next clock second.
    BattleCore core([second = std::time(nullptr)]() mutable { return second++; });
    const BattleRecord record = playBattle(core, 200);
    // An unfinished battle is handled like a lost one: battleWin becomes 0 and no result request
    // is sent.
    if (record.outcome != BattleRecord::Outcome::Win) {
        data->battleWin = 0;
        say(format("  %s after %d turns: nothing to report",
                   record.outcome == BattleRecord::Outcome::Loss ? "lost" : "unfinished",
                   record.playerTurns));
        return Battle::Lost;
    }
    // Set before the result request is built, as that call takes no arguments that could carry the
    // outcome.
    data->battleWin = 1;
    say(format("  won in %d turns, %lld damage dealt", record.playerTurns,
               static_cast<long long>(record.damageDealt)));
    // The amount is copied before the exchange, because the answer may change the record or
    // replace it, which is also why base is read again afterwards. Going from 500 to 650 prints as
    // "+150 gold".
    const int32_t moneyBefore = base ? base->money : 0;
    if (!step(TovaRequests::zhandoujieguo(), "MSG_NEWZHANDOUSHENGLI_256", "battle result"))
        return Battle::Failed;
    // If the answer is not a dictionary this is null, and the reward lists below all come out
    // empty.
    auto* rewards = dynamic_cast<engine::Dictionary*>(notified_);
    base = data->playerInfo->baseInfo;
    std::string cards;
    for (int id : integers(rewards, "cardIds")) {
        const CardInfo card = data->addCardAnotherPropertiesById(id);
        cards += format(" %d %s (%d stars);", id, card.name, card.star);
    }
    say(format("  rewards: %+d gold, %zu cards,%s %zu props, %zu materials",
               (base ? base->money : 0) - moneyBefore, integers(rewards, "cardIds").size(),
               cards.c_str(), integers(rewards, "propIds").size(),
               integers(rewards, "matIds").size()));
    say("  " + figures());
    return Battle::Won;
}

// Reads only the data store and sends nothing, so the line is as fresh as the last answers.
// Without a character record a fixed text replaces all the figures.
std::string Journey::figures() {
    const PlayerInfo* player = store()->playerInfo;
    const BaseInfo* b = player->baseInfo;
    if (!b) return "no character loaded";
    return format(
        "gold %d, diamonds %d, friend coins %d, action points %d, level %d (%d exp, %d to go), "
        "%zu cards, progress normal %s hard %s",
        b->money, b->diamond, b->friendcoin, b->bction, b->playerLv, b->playerExp, b->playerNeedExp,
        player->cards.size(), progressText(player->ptJindu).c_str(),
        progressText(player->hdJindu).c_str());
}

}  // namespace tova
