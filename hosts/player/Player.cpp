#include "Player.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <map>
#include <thread>
#include <vector>

#include "ChannelSdkStandIn.h"
#include "WidgetPath.h"
#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "battle/BattleCore.h"
#include "battle/BattleSim.h"
#include "battle/Zhandou.h"
#include "battle/ZhandouAutoplay.h"
#include "battle/Zhandoujieguo.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "net/HttpManager.h"
#include "net/SocketClient.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "net/TovaRequests.h"
#include "platform/Audio.h"
#include "platform/FileUtils.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/Transition.h"
#include "story/ConversationLayer.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LoadingBar.h"
#include "ui/Screen.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"

namespace player {

namespace {

using tova::TovaData;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::string text = engine::formatString(pattern, args);
    va_end(args);
    return text;
}

// Posts seen per name, how many of them a wait has taken, and how many there were when the last
// action (a tap, a drag, ...) began: a wait counts only posts after both, so the loading chain's
// answers never satisfy a wait for the same answer to a later tap.
struct Posts {
    std::map<std::string, int> posted;
    std::map<std::string, int> taken;
    std::map<std::string, int> beforeAction;
    bool take(const std::string& name) {
        const int seen = std::max(taken[name], beforeAction[name]);
        if (posted[name] <= seen) return false;
        taken[name] = posted[name];
        return true;
    }
    void actionBegins() { beforeAction = posted; }
};
Posts& posts() {
    static Posts* kept = new Posts();
    return *kept;
}

// The keep-alive's command id: its requests and answers are no action's.
int heartbeatId() {
    static const int id = tova::TovaRequests::heartbeat().commandId;
    return id;
}

bool mailboxEmpty() {
    tova::MyLock lock(tova::SocketClient::queueMutex());
    return TovaData::getCData()->messageMailbox->count() == 0;
}

bool socketStopped() {
    const tova::SocketClient* client = tova::SocketManager::getInstance()->client();
    return !client || client->state() == tova::SocketClient::kStopped;
}

// Visible, and so is every node it is drawn in: a button of a hidden panel is not shown.
bool shownOnScreen(const engine::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// The screen named `name` somewhere under `node`, visible all the way up.
tova::ScreenBase* findScreen(engine::Node* node, const std::string& name) {
    if (!node || !node->isVisible()) return nullptr;
    if (tova::ScreenBase* screen = tova::ScreenBase::of(node))
        if (name == screen->screenName()) return screen;
    for (engine::Node* child : node->getChildren())
        if (tova::ScreenBase* found = findScreen(child, name)) return found;
    return nullptr;
}

// findScreen on the running scene, searched again only once the tree has changed since the last
// search for the same name: the waits ask every frame, and most frames change nothing.
tova::ScreenBase* shownScreen(const std::string& name) {
    struct Found {
        uint64_t treeChanges;
        engine::Node* scene;
        tova::ScreenBase* screen;
    };
    static std::map<std::string, Found> searched;
    engine::Node* scene = engine::Director::getInstance()->getRunningScene();
    const uint64_t changes = engine::Node::treeChanges();
    auto it = searched.find(name);
    if (it != searched.end() && it->second.treeChanges == changes && it->second.scene == scene)
        return it->second.screen;
    tova::ScreenBase* screen = findScreen(scene, name);
    searched[name] = Found{changes, scene, screen};
    return screen;
}

// A widget as a failure names it: its path of names from its layout's root, and the screen.
std::string describe(engine::Node* widget) {
    std::string path, screen;
    for (engine::Node* node = widget; node; node = node->getParent()) {
        if (tova::ScreenBase* owner = tova::ScreenBase::of(node)) {
            screen = owner->screenName();
            break;
        }
        if (!node->getName().empty()) path = node->getName() + (path.empty() ? "" : "/" + path);
    }
    if (path.empty()) path = "an unnamed widget";
    return "\"" + path + "\"" + (screen.empty() ? "" : " of " + screen);
}

// Why a tap at the widget's centre would not reach it ("" when it would): hidden, off, under a
// transition, or covered by another widget, which is named.
std::string whyUntouchable(engine::Widget* widget) {
    if (!shownOnScreen(widget)) return "it is hidden";
    if (engine::Director::getInstance()->isInTransition()) return "a transition plays";
    if (!widget->isEnabled() || !widget->isTouchEnabled())
        return "it takes no touch (disabled or off)";
    engine::Widget* taker = engine::TouchDispatcher::getInstance()->findTouchTarget(
        engine::TouchDispatcher::worldCentreOf(widget));
    if (taker == widget) return "";
    return taker ? "covered by " + describe(taker)
                 : std::string("no widget takes a touch there (one of those it lies in is off)");
}

// The story conversation shown on the running scene, or null.
tova::ConversationLayer* shownConversation() {
    return dynamic_cast<tova::ConversationLayer*>(shownScreen("ConversationLayer"));
}

// The battle's result layer once its OK button shows, or null.
tova::Zhandoujieguo* shownResult(tova::Zhandou* battle) {
    if (!battle) return nullptr;
    for (engine::Node* child : battle->getChildren())
        if (auto* result = dynamic_cast<tova::Zhandoujieguo*>(child))
            if (result->okButton() && result->okButton()->isVisible()) return result;
    return nullptr;
}

std::string progressText(const tova::FbJindu* jindu) {
    return jindu ? format("%d-%d-%d", jindu->zhang, jindu->jie, jindu->guan) : std::string("-");
}

std::vector<int> integers(engine::Dictionary* dict, const char* key) {
    std::vector<int> values;
    if (auto* list = dict ? dict->get<engine::Array>(key) : nullptr)
        for (engine::Ref* item : *list)
            if (auto* value = dynamic_cast<engine::Integer*>(item))
                values.push_back(value->getValue());
    return values;
}

}  // namespace

// The store's figures as a player reads them.
std::string figures() {
    const tova::PlayerInfo* player = TovaData::getCData()->playerInfo;
    const tova::BaseInfo* b = player->baseInfo;
    if (!b) return "no character loaded";
    return format(
        "gold %d, diamonds %d, friend coins %d, action points %d, level %d (%d exp, %d to go), "
        "%zu cards, progress normal %s hard %s",
        b->money, b->diamond, b->friendcoin, b->bction, b->playerLv, b->playerExp, b->playerNeedExp,
        player->cards.size(), progressText(player->ptJindu).c_str(),
        progressText(player->hdJindu).c_str());
}

namespace {

std::string cardText(const tova::CardInfo& card) {
    return std::string(card.name) + " " + std::to_string(card.star) + "★";
}

// "a, b ×2, c" from the texts in their order of first appearance.
std::string counted(const std::vector<std::string>& texts) {
    std::vector<std::pair<std::string, int>> groups;
    for (const std::string& text : texts) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& group) { return group.first == text; });
        if (it == groups.end())
            groups.emplace_back(text, 1);
        else
            ++it->second;
    }
    std::string out;
    for (const auto& [text, count] : groups)
        out += (out.empty() ? "" : ", ") + text + (count > 1 ? " ×" + std::to_string(count) : "");
    return out;
}

}  // namespace

// The cards that came, went or changed since the bag was last taken, in words; "" for none.
std::string Player::bagChanges() {
    std::map<int, tova::CardInfo> now;
    for (const tova::CardInfo& card : TovaData::getCData()->playerInfo->cards) now[card.seq] = card;
    std::vector<std::string> came, went, changed;
    for (const auto& [seq, card] : now) {
        auto before = bag_.find(seq);
        if (before == bag_.end()) {
            came.push_back(cardText(card));
        } else if (before->second.id != card.id) {
            changed.push_back(cardText(card) + " evolved to class " +
                              std::to_string(card.cardClass));
        } else if (before->second.lv != card.lv) {
            changed.push_back(cardText(card) + " level " + std::to_string(before->second.lv) +
                              " → " + std::to_string(card.lv));
        }
    }
    for (const auto& [seq, card] : bag_)
        if (!now.count(seq)) went.push_back(cardText(card));
    const bool first = !bagTaken_;
    bag_ = std::move(now);
    bagTaken_ = true;
    if (first) return "";
    std::string out;
    if (!came.empty()) out += "new " + counted(came);
    if (!went.empty()) out += (out.empty() ? "" : "; ") + std::string("gone ") + counted(went);
    if (!changed.empty()) out += (out.empty() ? "" : "; ") + counted(changed);
    return out;
}

namespace {
// The player whose hooks are installed: the last one made.
Player*& current() {
    static Player* player = nullptr;
    return player;
}
}  // namespace

Player::Player(Printer print, const std::string& eventsPath) : print_(std::move(print)) {
    current() = this;
    if (!eventsPath.empty()) {
        events_ = std::fopen(eventsPath.c_str(), "a");
        if (!events_) say("cannot write the events file " + eventsPath);
    }
    posts() = Posts();
    tova::ScreenBase::setEnterHook([this](tova::ScreenBase& screen) {
        watch();  // a new scene is told before its layers
        event("layer", screen.screenName());
        if (auto* guide = dynamic_cast<tova::Xinshouyindao*>(&screen)) {
            event("guide", screen.screenName(), format("\"step\":%d", guide->getStep()));
            say(format("guide step %d", guide->getStep()));
        }
    });
    engine::NotificationCenter::getInstance()->setPostHook([this](const std::string& name) {
        ++posts().posted[name];
        event("notification", name);
    });
    tova::SocketManager::getInstance()->setSendObserver([this](int id) {
        ++outstanding_;
        if (id != heartbeatId()) ++sent_;
        event("request", std::to_string(id), format("\"id\":%d", id));
    });
    tova::SocketProtocolManager::setAnswerObserver(
        [this](int id, int result, const std::string& body) {
            if (outstanding_ > 0) --outstanding_;
            if (!answersDir_.empty() && id > 0 && id != heartbeatId()) keepAnswer(id, body);
            if (id != heartbeatId()) {
                ++answers_;
                // A local connection error (a negative id) is no refusal of the server.
                if (id > 0 && result <= 0) ++refusals_;
                lastAnswer_ = format("the answer to %d (result %d)", id, result);
                lastAnswerAt_ = virtualSeconds_;
            }
            event("answer", std::to_string(id), format("\"id\":%d,\"result\":%d", id, result));
        });
    tova::HttpManager::setAnswerObserver([this](const std::string& action, int result) {
        ++answers_;
        // Negative is refused; 7 and 52 are an unreachable service and an empty reply.
        if (result < 0) ++refusals_;
        lastAnswer_ = format("the account service's answer to %s (%d)", action.c_str(), result);
        lastAnswerAt_ = virtualSeconds_;
        event("account", action, format("\"result\":%d", result));
    });
    watch();
}

Player::~Player() {
    if (events_) std::fclose(events_);
    // A player made after this one keeps its hooks.
    if (current() != this) return;
    current() = nullptr;
    tova::ScreenBase::setEnterHook({});
    engine::NotificationCenter::getInstance()->setPostHook({});
    tova::SocketManager::getInstance()->setSendObserver({});
    tova::SocketProtocolManager::setAnswerObserver({});
    tova::HttpManager::setAnswerObserver({});
}

// An answer kept as a seed of the screens' fuzz target: "ID\nBODY" in a file named by the id and
// the body's hash, so that a body the journeys see again is kept once.
void Player::keepAnswer(int id, const std::string& body) {
    const std::string name =
        format("%s/%d-%016zx", answersDir_.c_str(), id, std::hash<std::string>()(body));
    if (engine::FileUtils::getInstance()->isFileExist(name)) return;
    const std::string seed = std::to_string(id) + "\n" + body;
    if (!engine::FileUtils::getInstance()->writeFile(name, seed.data(), seed.size()))
        say("cannot write the answer " + name);
}

void Player::say(const std::string& line) const {
    if (print_) print_(format("[%7.1f s] ", virtualSeconds_) + line);
}

void Player::event(const std::string& kind, const std::string& name, const std::string& extra) {
    if (!events_) return;
    Json::Value head(Json::objectValue);
    head["kind"] = kind;
    head["name"] = name;
    // "t" first, as the format shows it; the rest as the caller wrote it.
    std::string line =
        format("{\"t\":%.3f,", virtualSeconds_) + tova::TovaRequests::compactJson(head).substr(1);
    if (!extra.empty()) line.insert(line.size() - 1, "," + extra);
    std::fprintf(events_, "%s\n", line.c_str());
    std::fflush(events_);
}

std::string Player::sceneName() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // A transition shows its new scene from its start.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(running))
        running = transition->getInScene();
    if (!running) return "";
    for (engine::Node* child : running->getChildren())
        if (tova::ScreenBase* screen = tova::ScreenBase::of(child)) return screen->screenName();
    return "";
}

engine::Widget* Player::findWidget(const std::string& path) {
    return findByPath(path);
}

void Player::watch() {
    // A scene is told once, by its main layer when it appears; a layer that takes the place of
    // another on the same scene (the opening pages) is a layer, not a scene.
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(running))
        running = transition->getInScene();
    const std::string name = sceneName();
    if (running != scene_ && !name.empty()) {
        scene_ = running;
        event("scene", name);
        say("scene " + name);
    }
    const tova::CustomPop* pop = tova::CustomPop::currentPop;
    const std::string text = pop ? pop->shownText() : "";
    if (pop && (pop != popUp_ || text != popUpText_)) {
        Json::Value extra(Json::objectValue);
        extra["text"] = text;
        const std::string json = tova::TovaRequests::compactJson(extra);
        event("popup", "CustomPop", json.substr(1, json.size() - 2));
        say("pop-up \"" + text + "\"");
        ++popUps_;
    }
    popUp_ = pop;
    popUpText_ = text;
}

void Player::frame(bool waitForServer) {
    // While the game waits for the server, the virtual clock waits too: the server runs on the
    // wall clock, and a journey must not time out because the machine is busy.
    if (outstanding_ > 0 && socketStopped()) outstanding_ = 0;
    if (waitForServer && outstanding_ > 0 && mailboxEmpty()) {
        const auto until = std::chrono::steady_clock::now() + serverWait_;
        while (mailboxEmpty() && !socketStopped() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (mailboxEmpty() && !socketStopped()) {
            say(format("no answer from the server within %lld s of wall time",
                       static_cast<long long>(serverWait_.count() / 1000)));
            outstanding_ = 0;
        }
    }
    engine::Director* director = engine::Director::getInstance();
    director->stepFrames(1);
    virtualSeconds_ += director->getAnimationInterval();
    watch();
    if (frameHook_) frameHook_();
}

void Player::touchAt(const engine::Vec2& point) {
    // A spare id, so that the finger never disturbs a touch a screen holds.
    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    touches->touchBegan(point, -1001);
    touches->touchEnded(point, -1001);
    frame();
}

bool Player::fail(const Step& step, const std::string& why) {
    error_ = format("%s line %d \"%s\": %s", step.file.c_str(), step.line, step.source.c_str(),
                    why.c_str());
    say("FAILED " + error_);
    return false;
}

bool Player::waitFor(const Step& step, const std::function<bool()>& reached,
                     const std::string& what) {
    const double until = virtualSeconds_ + step.limit;
    while (!reached()) {
        if (virtualSeconds_ >= until)
            return fail(step, format("no %s within %g s", what.c_str(), step.limit));
        frame();
    }
    return true;
}

bool Player::run(const Script& script) {
    say("script " + script.name);
    event("script", script.name);
    for (const Step& step : script.steps)
        if (!play(step)) return false;
    return true;
}

// The scene (running, its transition over) or the screen on it that a wait names.
bool Player::shows(const Step& wait) {
    if (engine::Director::getInstance()->isInTransition()) return false;
    if (wait.kind == Step::Kind::WaitScene) return sceneName() == wait.target;
    return shownScreen(wait.target) != nullptr;
}

bool Player::runFitting(const std::vector<Script>& scripts) {
    if (scripts.empty()) return true;
    std::string names;
    for (const Script& script : scripts) names += (names.empty() ? "" : " or ") + script.name;
    say("script " + names);
    event("script", names);
    // The steps they all begin with, told as the first tells them (its "say" lines; the others'
    // are passed over).
    std::vector<size_t> at(scripts.size(), 0);
    for (;;) {
        for (size_t k = 0; k < scripts.size(); ++k)
            while (at[k] < scripts[k].steps.size() &&
                   scripts[k].steps[at[k]].kind == Step::Kind::Say) {
                if (k == 0 && !play(scripts[k].steps[at[k]])) return false;
                ++at[k];
            }
        bool same = at[0] < scripts[0].steps.size();
        for (size_t k = 1; same && k < scripts.size(); ++k)
            same = at[k] < scripts[k].steps.size() &&
                   scripts[k].steps[at[k]].source == scripts[0].steps[at[0]].source;
        if (!same) break;
        if (!play(scripts[0].steps[at[0]])) return false;
        for (size_t& i : at) ++i;
    }
    // Where they part, each goes on with a wait for a scene or a screen; the first shown decides.
    double limit = 0;
    for (size_t k = 0; k < scripts.size(); ++k) {
        const std::vector<Step>& steps = scripts[k].steps;
        if (at[k] >= steps.size() || (steps[at[k]].kind != Step::Kind::WaitScene &&
                                      steps[at[k]].kind != Step::Kind::WaitLayer)) {
            error_ = scripts[k].name +
                     " parts from the others at a step that waits for no scene "
                     "or screen";
            say("FAILED " + error_);
            return false;
        }
        limit = std::max(limit, steps[at[k]].limit);
    }
    const double until = virtualSeconds_ + limit;
    for (;;) {
        for (size_t k = 0; k < scripts.size(); ++k) {
            if (!shows(scripts[k].steps[at[k]])) continue;
            say("this device plays " + scripts[k].name);
            event("script", scripts[k].name);
            for (size_t i = at[k]; i < scripts[k].steps.size(); ++i)
                if (!play(scripts[k].steps[i])) return false;
            return true;
        }
        if (virtualSeconds_ >= until) {
            error_ = format(
                "neither %s fits: none of the scenes or screens they wait for within "
                "%g s",
                names.c_str(), limit);
            say("FAILED " + error_);
            return false;
        }
        frame();
    }
}

bool Player::play(const Step& step) {
    if (!expecting_) return act(step);
    // The parser put an action right after the expectation.
    const Step* expectation = expecting_;
    expecting_ = nullptr;
    const Marks before = marks();
    return act(step) && meet(*expectation, step, before);
}

bool Player::act(const Step& step) {
    using Kind = Step::Kind;
    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    switch (step.kind) {
        case Kind::Tap:
        case Kind::Touch:
        case Kind::TouchTarget:
        case Kind::Type:
        case Kind::Drag:
        case Kind::Back:
        case Kind::Battle:
        case Kind::Talk:
        case Kind::Fight:
            posts().actionBegins();
            break;
        default:
            break;
    }
    switch (step.kind) {
        case Kind::WaitScene:
        case Kind::WaitLayer:
            return waitFor(
                step, [&] { return shows(step); },
                (step.kind == Kind::WaitScene ? "scene " : "layer ") + step.target);
        case Kind::WaitNotification:
            return waitFor(
                step, [&] { return posts().take(step.target); }, "notification " + step.target);
        case Kind::WaitPopup:
            return waitFor(
                step, [] { return tova::CustomPop::currentPop != nullptr; }, "pop-up");
        case Kind::WaitWidget:
        case Kind::WaitTouchable: {
            // A touchable widget also takes touches now (no transition, enabled, touch on).
            const bool touchable = step.kind == Kind::WaitTouchable;
            return waitFor(
                step,
                [&] {
                    engine::Widget* widget = findWidget(step.target);
                    return widget && shownOnScreen(widget) &&
                           (!touchable || (widget->isEnabled() && widget->isTouchEnabled() &&
                                           !engine::Director::getInstance()->isInTransition()));
                },
                (touchable ? "touchable widget " : "widget ") + step.target);
        }
        case Kind::WaitGuide: {
            auto shownGuide = [] {
                return dynamic_cast<tova::Xinshouyindao*>(shownScreen("Xinshouyindao"));
            };
            // The guide is over once the store says so and no overlay of it is left on screen.
            if (step.target == "end")
                return waitFor(
                    step, [&] { return !TovaData::getCData()->isXinshou && !shownGuide(); },
                    "end of the guide");
            return waitFor(
                step,
                [&] {
                    tova::Xinshouyindao* guide = shownGuide();
                    return guide && std::to_string(guide->getStep()) == step.target;
                },
                "guide step " + step.target);
        }
        case Kind::WaitHidden:
            return waitFor(
                step,
                [&] {
                    engine::Widget* widget = findWidget(step.target);
                    return !widget || !shownOnScreen(widget);
                },
                "hidden " + step.target);
        case Kind::WaitReal:
            return waitReal(step);
        case Kind::Tap: {
            engine::Widget* widget = findWidget(step.target);
            if (!widget || !shownOnScreen(widget)) return fail(step, "no widget to tap");
            say("tap " + step.target);
            // Asked first, so that a covered widget is named and nothing else gets the touch.
            const std::string why = whyUntouchable(widget);
            if (!why.empty()) return fail(step, why);
            if (!touches->tapWidget(widget)) return fail(step, "the touch went to another widget");
            frame();
            return true;
        }
        case Kind::Touch: {
            engine::Vec2 point;
            std::sscanf(step.target.c_str(), "%f,%f", &point.x, &point.y);
            const engine::Size window = engine::Director::getInstance()->getWinSize();
            if (point.x < 0 || point.y < 0 || point.x > window.width || point.y > window.height)
                return fail(step, "the point is outside the window");
            engine::Widget* taker = touches->findTouchTarget(point);
            say("touch " + step.target + (taker ? ": " + describe(taker) : ": nothing there"));
            touchAt(point);
            return true;
        }
        case Kind::TouchTarget: {
            // What the player sees: the hint of a step, its hole, and what lies in the hole.
            auto* guide = dynamic_cast<tova::Xinshouyindao*>(
                findScreen(engine::Director::getInstance()->getRunningScene(), "Xinshouyindao"));
            if (!guide) return fail(step, "no guide step is shown");
            if (guide->showsMasterLine())
                return fail(step, format("step %d shows the master's line, not its hint",
                                         guide->getStep()));
            engine::Widget* target = guide->targetWidget();
            if (!target || !shownOnScreen(target))
                return fail(step, format("step %d points at nothing", guide->getStep()));
            const engine::Vec2 centre = engine::TouchDispatcher::worldCentreOf(target);
            const engine::Rect& hole = guide->hole();
            if (!hole.containsPoint(centre))
                return fail(step,
                            format("step %d: the centre (%.0f,%.0f) of %s is outside the "
                                   "hole (%.0f,%.0f)-(%.0f,%.0f)",
                                   guide->getStep(), centre.x, centre.y, describe(target).c_str(),
                                   hole.getMinX(), hole.getMinY(), hole.getMaxX(), hole.getMaxY()));
            if (!touches->findTouchTarget(centre))
                return fail(step,
                            format("nothing takes a touch at (%.0f,%.0f)", centre.x, centre.y));
            say(format("touch-target step %d: %s at %.0f,%.0f", guide->getStep(),
                       describe(target).c_str(), centre.x, centre.y));
            touchAt(centre);
            return true;
        }
        case Kind::Type: {
            auto* field = dynamic_cast<engine::TextField*>(findWidget(step.target));
            if (!field) return fail(step, "no text field");
            say("type \"" + step.text + "\" into " + step.target);
            if (!touches->tapWidget(field)) return fail(step, "the text field took no touch");
            field->insertText(step.text);
            field->detachWithIME();
            frame();
            return true;
        }
        case Kind::Drag: {
            engine::Widget* widget = findWidget(step.target);
            if (!widget) return fail(step, "no widget to drag");
            engine::Vec2 to;
            float x = 0, y = 0;
            if (std::sscanf(step.text.c_str(), "%f,%f", &x, &y) == 2) {
                to = engine::Vec2(x, y);
            } else if (engine::Widget* onto = findWidget(step.text)) {
                to = engine::TouchDispatcher::worldCentreOf(onto);
            } else {
                return fail(step, "no destination " + step.text);
            }
            say("drag " + step.target + " to " + step.text);
            const engine::Vec2 from = engine::TouchDispatcher::worldCentreOf(widget);
            if (!touches->touchBegan(from)) return fail(step, "nothing took the touch");
            const int moves = 10;
            for (int i = 1; i <= moves; ++i) {
                const float f = static_cast<float>(i) / moves;
                touches->touchMoved(from + (to - from) * f);
                frame();
            }
            touches->touchEnded(to);
            frame();
            return true;
        }
        case Kind::StepClock: {
            const double until = virtualSeconds_ + step.limit;
            while (virtualSeconds_ + 1e-9 < until) frame();
            return true;
        }
        case Kind::Check: {
            std::string shown;
            if (!shownText(findWidget(step.target), shown))
                return fail(step, "no label, text field, button or image");
            // A script line cannot end in a space: the text is read without its surrounding
            // spaces ("2 / 200 " reads "2 / 200").
            const size_t first = shown.find_first_not_of(' ');
            const std::string read =
                first == std::string::npos
                    ? std::string()
                    : shown.substr(first, shown.find_last_not_of(' ') - first + 1);
            if (read != step.text) return fail(step, "shows \"" + shown + "\"");
            say(step.target + " reads \"" + read + "\"");
            return true;
        }
        case Kind::CheckPicture: {
            engine::Widget* widget = findWidget(step.target);
            std::string shown;
            if (auto* image = dynamic_cast<engine::ImageView*>(widget))
                shown = image->getPicture().getName();
            else if (auto* button = dynamic_cast<engine::Button*>(widget))
                shown = button->getShownPicture().getName();
            else
                return fail(step, "no image or button");
            if (shown != step.text) return fail(step, "shows the picture \"" + shown + "\"");
            say(step.target + " shows \"" + shown + "\"");
            return true;
        }
        case Kind::CheckHidden: {
            engine::Widget* widget = findWidget(step.target);
            if (widget && shownOnScreen(widget)) return fail(step, "it is shown");
            say(step.target + (widget ? " is hidden" : " is not there"));
            return true;
        }
        case Kind::CheckTouchable:
        case Kind::CheckUntouchable: {
            engine::Widget* widget = findWidget(step.target);
            if (!widget) return fail(step, "no such widget");
            const std::string why = whyUntouchable(widget);
            if (step.kind == Kind::CheckTouchable) {
                if (!why.empty()) return fail(step, why);
                say(step.target + " takes touches");
            } else {
                if (why.empty()) return fail(step, "it takes touches");
                say(step.target + " takes no touch: " + why);
            }
            return true;
        }
        case Kind::CheckBar: {
            auto* bar = dynamic_cast<engine::LoadingBar*>(findWidget(step.target));
            if (!bar) return fail(step, "no loading bar");
            const int percent = bar->getPercent();
            if (std::fabs(percent - step.limit) > kBarTolerance)
                return fail(step, format("the bar is at %d %%", percent));
            say(format("%s is at %d %%", step.target.c_str(), percent));
            return true;
        }
        case Kind::Back:
            return back(step);
        case Kind::ExpectPopup:
        case Kind::ExpectRefusal:
            expecting_ = &step;
            return true;
        case Kind::CheckMusic: {
            const bool playing = engine::AudioEngine::getInstance()->isBackgroundMusicPlaying();
            if (playing != (step.text == "on"))
                return fail(step, playing ? "the music plays" : "no music plays");
            say(playing ? "the music plays" : "no music plays");
            return true;
        }
        case Kind::CheckPopup: {
            const std::string shown =
                tova::CustomPop::currentPop ? tova::CustomPop::currentPop->shownText() : "";
            if (!tova::CustomPop::currentPop) return fail(step, "no pop-up is shown");
            if (shown != step.text) return fail(step, "the pop-up shows \"" + shown + "\"");
            return true;
        }
        case Kind::Fight:
            return fight(step);
        case Kind::Battle:
            return battle(step);
        case Kind::Talk:
            return waitFor(
                       step, [] { return shownConversation() != nullptr; }, "conversation") &&
                   talk(step, shownConversation());
        case Kind::Figures: {
            say(figures());
            const std::string changes = bagChanges();
            if (!changes.empty()) say("  cards since the last figures: " + changes);
            return true;
        }
        case Kind::Say:
            say(step.text);
            return true;
        case Kind::Payment: {
            tova::ChannelSdkStandIn::PaymentMode mode = tova::ChannelSdkStandIn::PaymentMode::Pay;
            tova::ChannelSdkStandIn::paymentModeNamed(step.target, mode);  // checked by the parse
            tova::ChannelSdkStandIn::setPaymentMode(mode);
            return true;
        }
        case Kind::Shot:
            // A host without pictures only tells where one would be taken.
            if (!shotHook_) {
                say("shot " + step.target);
                return true;
            }
            if (!shotHook_(step.target)) return fail(step, "no picture could be written");
            say("shot " + step.target);
            return true;
        case Kind::Look:
            return look(step);
    }
    return fail(step, "cannot play this step");
}

// The phone's back key, to the topmost screen that takes it; a screen built on the game's layer
// base asks the platform for its exit dialog, which is told.
bool Player::back(const Step& step) {
    engine::Director* director = engine::Director::getInstance();
    engine::Layer* target = director->backKeyTarget();
    const tova::ScreenBase* screen = target ? tova::ScreenBase::of(target) : nullptr;
    const std::string name = screen ? screen->screenName() : target ? "a layer" : "";
    const int exitsBefore = tova::ChannelSdkStandIn::exitRequests();
    if (!director->dispatchBackKey())
        return fail(step, director->isInTransition()
                              ? "a transition plays: nothing takes the back key"
                              : "no screen takes the back key");
    const bool exitDialog = tova::ChannelSdkStandIn::exitRequests() > exitsBefore;
    say("back on " + name + (exitDialog ? ": the platform's exit dialog" : ""));
    event("back", name, exitDialog ? "\"exitDialog\":true" : "\"exitDialog\":false");
    frame();
    return true;
}

// Real time passes: one frame per frame interval of the wall clock, the game's clock following
// it, so the server's deadlines and the heartbeats meet as on a phone. A frame the machine was
// late for is played as soon as it can be, so the clocks stay together.
bool Player::waitReal(const Step& step) {
    const double interval = engine::Director::getInstance()->getAnimationInterval();
    const long frames = std::lround(step.limit / interval);
    const auto start = std::chrono::steady_clock::now();
    say(format("real time passes: %g s", step.limit));
    for (long played = 0; played < frames;) {
        std::this_thread::sleep_until(start +
                                      std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::duration<double>(interval * (played + 1))));
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long due =
            std::min(frames, std::max(played + 1, std::lround(std::floor(elapsed / interval))));
        for (; played < due; ++played) frame(false);
    }
    return true;
}

// The action's answer must be the expected pop-up: it passes when that pop-up comes, and fails
// when another does, or when everything the action asked was answered and nothing showed.
bool Player::meet(const Step& expectation, const Step& action, const Marks& before) {
    const bool refusal = expectation.kind == Step::Kind::ExpectRefusal;
    const std::string expected =
        refusal ? std::string("a refusal") : "the pop-up \"" + expectation.text + "\"";
    // A pop-up may follow its answer after a short animation (the sign-in's stamp).
    constexpr double kSettle = 2;
    const double began = virtualSeconds_;
    for (;;) {
        if (popUps_ > before.popUps && tova::CustomPop::currentPop) {
            const std::string shown = tova::CustomPop::currentPop->shownText();
            if (refusal && refusals_ == before.refusals)
                return fail(
                    action,
                    "expected a refusal, but the pop-up \"" + shown + "\" came with no refusal (" +
                        (answers_ > before.answers ? lastAnswer_ : std::string("no answer")) + ")");
            if (!refusal && shown != expectation.text)
                return fail(action, "expected " + expected + ", but it shows \"" + shown + "\"");
            say((refusal ? "refused, as expected (" + lastAnswer_ + "): \"" : "as expected: \"") +
                shown + "\"");
            return true;
        }
        const double quiet = virtualSeconds_ - std::max(began, lastAnswerAt_);
        if ((outstanding_ == 0 && quiet >= kSettle) || virtualSeconds_ - began >= kDefaultWait) {
            std::string what;
            if (answers_ > before.answers)
                what = lastAnswer_ + " came and no pop-up showed";
            else if (sent_ > before.sent)
                what = format("no answer within %g s", kDefaultWait);
            else
                what = "nothing was asked of the server and no pop-up showed";
            return fail(action, "expected " + expected + ", but " + what);
        }
        frame();
    }
}

// Reads each line as it shows and taps the box a moment later, until the conversation has left.
bool Player::talk(const Step& step, tova::ConversationLayer* conversation) {
    const double until = virtualSeconds_ + step.limit;
    // Only compared: the layer may be gone after the tap that ends it.
    const void* talking = conversation;
    std::string told;
    double shownAt = virtualSeconds_;
    while ((conversation = shownConversation()) == talking && conversation) {
        const std::string line =
            conversation->shownName().empty()
                ? conversation->shownContent()
                : conversation->shownName() + ": " + conversation->shownContent();
        if (line != told) {
            told = line;
            shownAt = virtualSeconds_;
            say("  \"" + line + "\"");
        }
        // A player reads for a moment before the next tap.
        if (virtualSeconds_ - shownAt >= 0.5) {
            if (!conversation->box() ||
                !engine::TouchDispatcher::getInstance()->tapWidget(conversation->box()))
                return fail(step, "the conversation's box takes no touch");
            told.clear();
        }
        if (virtualSeconds_ >= until)
            return fail(step, format("the conversation did not end within %g s", step.limit));
        frame();
    }
    return true;
}

// The battle screen played in the player's stead: the autoplay drags the cards and tells each
// turn, the conversations before and after the fight are read and tapped through, and the step
// ends when the result's OK button shows.
bool Player::battle(const Step& step) {
    Step opening = step;
    opening.limit = std::min(step.limit, kDefaultWait);
    if (!waitFor(
            opening, [] { return tova::ZhandouAutoplay::runningBattle() != nullptr; },
            "battle screen"))
        return false;
    // Each deal is seeded by the clock's second, and the virtual clock runs far ahead of the wall
    // one: on the wall clock every deal of the battle would fall in one second and repeat the
    // first. The battle reads the game's time instead, as it would a phone's clock.
    tova::Zhandou* played = tova::ZhandouAutoplay::runningBattle();
    played->core().setTimeSource([this] { return gameTime(); });
    struct WallClockAgain {
        tova::Zhandou* battle;
        ~WallClockAgain() {
            // Only a battle still on screen is touched: one that left is gone.
            if (tova::ZhandouAutoplay::runningBattle() == battle) battle->core().setTimeSource({});
        }
    } wallClockAgain{played};
    tova::ZhandouAutoplay autoplay([this](const std::string& line) { say(line); });
    const double until = virtualSeconds_ + step.limit;
    for (;;) {
        tova::Zhandou* running = tova::ZhandouAutoplay::runningBattle();
        if (!running) return fail(step, "the battle screen left before its result");
        // The autoplay tells what it sees first: the foes before the opening talk, the last
        // turn and the outcome before the closing one.
        autoplay.frame();
        if (tova::ConversationLayer* conversation = shownConversation()) {
            Step reading = step;
            reading.limit = std::max(1.0, until - virtualSeconds_);
            if (!talk(reading, conversation)) return false;
            continue;
        }
        if (shownResult(running)) {
            ++battles_;
            return true;
        }
        if (virtualSeconds_ >= until)
            return fail(step, format("the battle did not end within %g s (%d turns played)",
                                     step.limit, autoplay.turnsPlayed()));
        frame();
    }
}

namespace {

// What a widget shows: a button its normal picture, an image its picture, a label its text.
std::string shownBy(const engine::Widget& widget) {
    if (auto* button = dynamic_cast<const engine::Button*>(&widget))
        return button->getNormalPicture().getName();
    if (auto* image = dynamic_cast<const engine::ImageView*>(&widget))
        return image->getPicture().getName();
    if (auto* label = dynamic_cast<const engine::Label*>(&widget)) return label->getText();
    return "";
}

bool takesTouches(const engine::Widget& widget) {
    return widget.isVisible() && widget.isEnabled() && widget.isTouchEnabled();
}

}  // namespace

// Tells what the widget and each of its named children show and whether they take touches.
bool Player::look(const Step& step) {
    engine::Widget* widget = findWidget(step.target);
    if (!widget) return fail(step, "no widget to look at");
    Json::Value extra(Json::objectValue);
    extra["shows"] = shownBy(*widget);
    extra["touchable"] = takesTouches(*widget);
    Json::Value children(Json::arrayValue);
    std::string line = "look " + step.target + ":";
    if (!extra["shows"].asString().empty()) line += " shows \"" + extra["shows"].asString() + "\"";
    for (engine::Node* node : widget->getChildren()) {
        auto* child = dynamic_cast<engine::Widget*>(node);
        if (!child || child->getName().empty()) continue;
        Json::Value one(Json::objectValue);
        one["name"] = child->getName();
        one["shows"] = shownBy(*child);
        one["touchable"] = takesTouches(*child);
        children.append(one);
        // Only a button that takes no touch is worth telling: nobody taps a label.
        const std::string shows = one["shows"].asString();
        line += " " + child->getName() + (shows.empty() ? "" : " " + shows) +
                (dynamic_cast<engine::Button*>(child) && !takesTouches(*child) ? " (untouchable)"
                                                                               : "") +
                ",";
    }
    if (line.back() == ',') line.pop_back();
    extra["children"] = children;
    const std::string json = tova::TovaRequests::compactJson(extra);
    event("look", step.target, json.substr(1, json.size() - 2));
    say(line);
    return true;
}

// Played through its requests and the battle core, on the scene that runs (which carries the
// dispatcher), with no battle screen: a quick way to a player's progress.
bool Player::fight(const Step& step) {
    TovaData* data = TovaData::getCData();
    const int mode = step.text == "hard" ? 1 : 0;
    int zhang = 1, jie = 1, guan = 1;
    if (step.target == "next") {
        // The stage the progress has reached, as the stage map offers it; the first one when the
        // progress points past the last stage of the content.
        const tova::FbJindu* reached = mode ? data->playerInfo->hdJindu : data->playerInfo->ptJindu;
        if (reached &&
            data->getFbGuanInfoById(reached->zhang, reached->jie, reached->guan, mode).zhang_id !=
                0) {
            zhang = reached->zhang;
            jie = reached->jie;
            guan = reached->guan;
        }
    } else if (std::sscanf(step.target.c_str(), "%d %d %d", &zhang, &jie, &guan) != 3) {
        return fail(step, "not a stage");
    }
    const tova::FbInfo stage = data->getFbGuanInfoById(zhang, jie, guan, mode);
    if (stage.zhang_id == 0) return fail(step, "the stage is not in the stage table");
    data->curZhangId = zhang;
    data->curJieId = jie;
    data->curXiaoguanId = guan;
    data->fbMode = mode;
    data->curFbInfo = stage;
    data->playerInfo->battleFriend = tova::FriendInfo();
    data->playerInfo->battleFriend.fid = -1;

    // Sends `request` and plays frames until `notification` (or a pop-up instead).
    auto exchange = [&](const tova::Request& request, const char* notification) {
        posts().taken[notification] = posts().posted[notification];
        tova::TovaRequests::send(request);
        Step wait;
        wait.limit = 60;
        wait.line = step.line;
        wait.source = step.source;
        return waitFor(
                   wait,
                   [&] {
                       return tova::CustomPop::currentPop != nullptr || posts().take(notification);
                   },
                   notification) &&
               (!tova::CustomPop::currentPop ||
                fail(step, "refused: \"" + tova::CustomPop::currentPop->shownText() + "\""));
    };
    engine::Ref* rewards = nullptr;  // retained while it is read
    auto keepRewards = [&rewards](engine::Ref* object) {
        if (!object) return;
        object->retain();
        if (rewards) rewards->release();
        rewards = object;
    };
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (!exchange(tova::TovaRequests::newZhandoukaishi(), "MSG_NEWZHANDOUKAISHI_253"))
            return false;
        const tova::BaseInfo* base = data->playerInfo->baseInfo;
        say(format("battle %d on %s%d-%d-%d: action points left %d", ++battles_,
                   mode ? "hard " : "", zhang, jie, guan, base ? base->bction : 0));
        // Each deal of the battle takes the next clock second.
        tova::BattleCore core([second = std::time(nullptr)]() mutable { return second++; });
        const tova::BattleRecord record = tova::playBattle(core, 200);
        if (record.outcome != tova::BattleRecord::Outcome::Win) {
            data->battleWin = 0;
            say(format("  lost after %d turns", record.playerTurns));
            continue;
        }
        data->battleWin = 1;
        say(format("  won in %d turns", record.playerTurns));
        const int32_t moneyBefore = base ? base->money : 0;
        engine::Integer watcher(0);
        engine::NotificationCenter::getInstance()->addObserver(
            &watcher, "MSG_NEWZHANDOUSHENGLI_256", keepRewards);
        const bool answered =
            exchange(tova::TovaRequests::zhandoujieguo(), "MSG_NEWZHANDOUSHENGLI_256");
        engine::NotificationCenter::getInstance()->removeAllObservers(&watcher);
        if (!answered) {
            if (rewards) rewards->release();
            return false;
        }
        auto* dict = dynamic_cast<engine::Dictionary*>(rewards);
        base = data->playerInfo->baseInfo;
        say(format("  rewards: %+d gold, %zu cards, %zu props, %zu materials",
                   (base ? base->money : 0) - moneyBefore, integers(dict, "cardIds").size(),
                   integers(dict, "propIds").size(), integers(dict, "matIds").size()));
        if (rewards) rewards->release();
        return true;
    }
    return fail(step, "no win in 3 battles");
}

}  // namespace player
