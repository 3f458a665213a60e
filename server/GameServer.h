#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Game.h"
#include "Net.h"
#include "Workers.h"

namespace devserver {

// The game server's side of its connections: frames in, one answer frame out per request, with
// the request's command id. Requests of one connection are answered in order, one at a time;
// their database work runs on the workers.
class GameService {
public:
    struct Deadlines {
        // The first link (999) must arrive within this time of the connection.
        std::chrono::seconds firstLink{30};
        // The client's heartbeat period: a linked connection with no frame for three of them is
        // closed.
        std::chrono::seconds heartbeat{15};
        // A client that takes none of an answer for this long is dropped.
        std::chrono::seconds send{30};
        // A linked connection whose account has no character yet sends no heartbeat (the player
        // reads the opening pages and names the character): it may stay silent this long.
        std::chrono::seconds creation{600};
    };

    GameService(const Game& game, Workers& workers, Deadlines deadlines);

    std::shared_ptr<Connection> connection(tcp::socket socket, std::string peer) const;

private:
    friend class GameConnection;

    const Game& game_;
    Workers& workers_;
    Deadlines deadlines_;
    // What the log says of a connection closed at each deadline.
    std::string linkMissed_, idle_, sendStalled_, creationIdle_;
};

}  // namespace devserver
