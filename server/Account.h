#pragma once

#include <cstdint>
#include <string>

#include "Content.h"
#include "Db.h"
#include "Game.h"

namespace devserver {

// The account service's five actions. Replies follow the service's convention: "0", "-3" or
// "-4" for a refusal, "1" followed by a JSON object for success ("reg": "1" alone).
class Accounts {
public:
    static constexpr int kMaxFailures = 10;        // wrong passwords in a row before a lock
    static constexpr int64_t kLockSeconds = 300;   // "-3" meanwhile
    static constexpr int64_t kKeySeconds = 86400;  // a login key is good for a day

    Accounts(const Content& content, const Game& game, std::string advertisedHost, int httpPort,
             int gamePort)
        : content_(content),
          game_(game),
          host_(std::move(advertisedHost)),
          httpPort_(httpPort),
          gamePort_(gamePort) {}

    // `summary` receives a loggable description of the request (no password or token). A failure
    // of the database throws DbError: it is no refusal of the player and gets its own answer.
    std::string handle(Db& db, const std::string& action, const std::string& body,
                       std::string& summary) const;

private:
    std::string login(Db& db, const std::string& body, bool fast, std::string& summary) const;
    std::string reg(Db& db, const std::string& body, std::string& summary) const;
    std::string channelReg(Db& db, const std::string& body, std::string& summary) const;
    std::string createPayOrder(Db& db, const std::string& body, std::string& summary) const;
    std::string countAttempt(Db& db, const std::string& name, int64_t& id,
                             std::string& stored) const;
    std::string loggedIn(Db& db, int64_t accountId) const;

    const Content& content_;
    const Game& game_;
    std::string host_;
    int httpPort_, gamePort_;
};

}  // namespace devserver
