#pragma once

// Plays a journey script on the real screens: taps and types through the touch dispatcher,
// steps the engine's virtual clock, waits for what the screens show, and writes the events file
// (one JSON object per line). Used by the headless player, the desktop host and the end-to-end
// tests. Main thread only; one at a time (the screens, the network and the store are the
// process's).

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Script.h"
#include "data/TovaRecords.h"

namespace engine {
class Scene;
class Widget;
}  // namespace engine

namespace tova {
class ConversationLayer;
}

namespace player {

// The store's figures as a player reads them: gold, diamonds, friend coins, action points, level,
// cards and stage progress.
std::string figures();

class Player {
public:
    using Printer = std::function<void(const std::string& line)>;
    // Called once per frame after the player stepped it (the desktop host draws here).
    using FrameHook = std::function<void()>;

    // `print` gets one line per step and per scene, layer, pop-up and guide step (nothing is
    // printed without it); `eventsPath`, when given, is appended to.
    explicit Player(Printer print = {}, const std::string& eventsPath = "");
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void setFrameHook(FrameHook hook) { frameHook_ = std::move(hook); }
    // Called by a "shot NAME" step (the desktop host writes a picture); false fails the step.
    using ShotHook = std::function<bool(const std::string& name)>;
    void setShotHook(ShotHook hook) { shotHook_ = std::move(hook); }
    // Every answer of the game server (but the keep-alive's) is kept in `dir` as a seed of the
    // screens' fuzz target, each distinct body once.
    void keepAnswersIn(const std::string& dir) { answersDir_ = dir; }
    // Wall-clock limit of one wait for the server while the clock stands still.
    void setServerWait(std::chrono::milliseconds limit) { serverWait_ = limit; }

    // Plays every step; false at the first that fails, error() saying which and why.
    bool run(const Script& script);
    // Plays the one of `scripts` that fits what the game shows: the steps they all begin with,
    // then, where they part (each with a wait for a scene or a screen), the rest of the one whose
    // wait is met first. A new player's journey and a returning one's part at the first link.
    bool runFitting(const std::vector<Script>& scripts);
    // One frame of the virtual clock (waiting first for an answer the game is waiting on, unless
    // the game runs at real speed).
    void frame(bool waitForServer = true);

    const std::string& error() const { return error_; }
    // Virtual seconds played since the player was made.
    double virtualSeconds() const { return virtualSeconds_; }
    // The time of day in the game: the wall clock when the player was made, then the virtual
    // clock's seconds. What a battle's deals are seeded by while the player plays it.
    std::time_t gameTime() const {
        return startTime_ + static_cast<std::time_t>(virtualSeconds_ + 1e-6);
    }
    // The class of the running scene's main layer, or of the new scene's while a transition
    // plays; "" when it has none.
    static std::string sceneName();
    static engine::Widget* findWidget(const std::string& path);

private:
    // What has happened so far that an expectation of the next action compares against.
    struct Marks {
        int popUps = 0, refusals = 0, answers = 0, sent = 0;
    };
    Marks marks() const { return {popUps_, refusals_, answers_, sent_}; }

    bool play(const Step& step);
    bool act(const Step& step);
    static bool shows(const Step& wait);
    bool meet(const Step& expectation, const Step& action, const Marks& before);
    bool back(const Step& step);
    bool waitReal(const Step& step);
    bool waitFor(const Step& step, const std::function<bool()>& reached, const std::string& what);
    bool fail(const Step& step, const std::string& why);
    void say(const std::string& line) const;
    void keepAnswer(int id, const std::string& body);
    void event(const std::string& kind, const std::string& name, const std::string& extra = "");
    void watch();
    bool fight(const Step& step);
    bool battle(const Step& step);
    bool talk(const Step& step, tova::ConversationLayer* conversation);
    bool look(const Step& step);
    std::string bagChanges();

    Printer print_;
    FrameHook frameHook_;
    ShotHook shotHook_;
    std::FILE* events_ = nullptr;
    std::string error_;
    double virtualSeconds_ = 0;
    std::time_t startTime_ = std::time(nullptr);
    const engine::Scene* scene_ = nullptr;  // the last scene told (only compared)
    const void* popUp_ = nullptr;
    std::string popUpText_;
    int outstanding_ = 0;  // requests the server has not answered yet
    int popUps_ = 0;       // pop-ups shown, a new text on the one shown counting as one more
    int sent_ = 0;
    int answers_ = 0;
    int refusals_ = 0;        // answers of the game server or the account service that refused
    std::string lastAnswer_;  // "the answer to 201 (result 0)", for messages
    double lastAnswerAt_ = 0;
    const Step* expecting_ = nullptr;  // the expectation the next action must meet
    std::string answersDir_;
    std::chrono::milliseconds serverWait_{std::chrono::seconds(30)};
    std::string lastLayer_;
    std::string lastNotification_;
    int battles_ = 0;
    std::map<int, tova::CardInfo> bag_;  // by seq, as the last figures step saw it
    bool bagTaken_ = false;
};

}  // namespace player
