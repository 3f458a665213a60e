#pragma once

#include <string>

#include "Game.h"

namespace devserver {

// The game server's side of one TCP connection: frames in, one answer frame out per request,
// with the request's command id.
class GameService {
public:
    static constexpr int kIdleSeconds = 120;  // the client's heartbeat comes every 15 s

    GameService(const Game& game, const std::string& dbPath) : game_(game), dbPath_(dbPath) {}

    // Serves one connection (its own thread).
    void serve(int fd, const std::string& peer) const;

private:
    const Game& game_;
    std::string dbPath_;
};

}  // namespace devserver
