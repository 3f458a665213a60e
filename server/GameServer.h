#pragma once

#include <string>

#include "Game.h"

namespace devserver {

// The game server's side of one TCP connection: frames in, one answer frame out per request,
// with the request's command id.
class GameService {
public:
    // The heartbeat runs only on some screens; a player may sit on the announcement or the
    // character creation for a long while without sending anything.
    static constexpr int kIdleSeconds = 1800;
    static constexpr int kSendSeconds = 30;

    GameService(const Game& game, const std::string& dbPath) : game_(game), dbPath_(dbPath) {}

    // Serves one connection (its own thread).
    void serve(int fd, const std::string& peer) const;

private:
    const Game& game_;
    std::string dbPath_;
};

}  // namespace devserver
