#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "base/Ref.h"
#include "net/TovaRequests.h"

namespace engine {
class Scene;
}

namespace tova {

// A scripted player for the network journey: it plays the part of the login, server selection,
// character creation, loading and battle screens with their real requests, through the account
// service client, the socket facade and the dispatcher of its own scene, and waits for the real
// notifications while it steps the engine's virtual clock. Used by the headless host and the
// end-to-end tests. Main thread only; one at a time (the network and the store are the process's).
class Journey {
public:
    using Printer = std::function<void(const std::string& line)>;

    enum class Answer {
        Notified,  // the awaited notification was posted
        Refused,   // a pop-up came up instead: the server's refusal or a connection error
        TimedOut,  // neither within the wall-clock limit
    };

    // `print` receives one line per step (nothing is printed without it); every wait for an
    // answer ends after `waitSeconds` of wall-clock time.
    explicit Journey(Printer print = {}, double waitSeconds = 20.0);
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    // The account a fast login makes up: eight characters of 0-9 and a-z from a generator seeded
    // with `seed` (the clock second), so two fast logins in one second share the account.
    static std::string fastLoginAccount(std::time_t seed);

    // --- account service (each returns the HttpManager result: 1 accepted, -1/-3/-4 refused,
    // 7 or 52 when the service cannot be reached) ------------------------------------------------
    int registerChannel(const std::string& channelToken);
    // "login", "fastlogin" or "reg" with the two texts; a login remembers them as the last
    // account and prints the server list.
    int login(const std::string& action, const std::string& name, const std::string& password);

    // --- game server --------------------------------------------------------------------------
    // Connects to the current server and sends the first link with the login key.
    bool connect();
    // The announcement (218); after it, the player is a newbie when the first link said the
    // account has no character.
    bool announcement();
    // Character creation (201) with the interface text 1018 as its description.
    bool createCharacter(const std::string& nick);
    // The configuration tables, then the ten loading requests in their order.
    bool load();
    // Fast login under `account` (a made-up one when empty), the server list, the socket, the
    // first link, the announcement, a character named `nick` when the account has none, and the
    // loading chain.
    bool enter(const std::string& account, const std::string& nick);
    // A battle of the stage: the start (253), the fight through the battle core, and after a win
    // the result (256). A lost fight starts the stage again, at most `attempts` times.
    bool fight(int32_t zhang, int32_t jie, int32_t guan, int32_t mode, int attempts = 3);

    // Sends `request` and steps the engine until `notification` is posted.
    Answer exchange(const Request& request, const std::string& notification);
    // Steps the engine until `notification` is posted (or a pop-up shows, or time is up).
    Answer await(const std::string& notification);

    // The object of the last awaited notification (retained until the next wait), or null.
    engine::Ref* notifiedObject() const { return notified_; }
    // The text and code of the pop-up that ended the last wait.
    const std::string& refusal() const { return refusal_; }
    long refusalCode() const { return refusalCode_; }
    // What went wrong in the last step that failed.
    const std::string& error() const { return error_; }
    bool hadRole() const { return hadRole_; }
    // The store's figures as a player reads them: gold, diamonds, friend coins, action points,
    // level, cards and stage progress.
    static std::string figures();

private:
    struct Observer;
    void say(const std::string& line) const;
    bool fail(const std::string& what);
    bool step(const Request& request, const std::string& notification, const std::string& what);
    void dismissPopUp();
    enum class Battle { Won, Lost, Failed };
    Battle runBattle();

    Printer print_;
    double waitSeconds_;
    engine::Scene* scene_ = nullptr;  // retained: the scene with the dispatcher
    Observer* observer_ = nullptr;
    engine::Ref* notified_ = nullptr;
    std::string refusal_;
    long refusalCode_ = 0;
    std::string error_;
    bool hadRole_ = false;
    int battles_ = 0;  // battles started
};

}  // namespace tova
