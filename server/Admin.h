#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace devserver {

class Content;
class Db;
class Game;

// The testers' command line against a server's database ("tova-devserver admin ..."): give a
// player, named by its character's nick, gold, diamonds, friendship points, action points, a card
// or a prop, or move its sign-in clock to the next day. Each command is one transaction; it
// writes what it did to `out` and why it refused to `err`, and returns the process exit code
// (0 done, 1 refused, 2 usage).
int runAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same on an open database, for the tests.
int adminCommand(Db& db, const Game& game, const Content& content,
                 const std::vector<std::string>& command, std::ostream& out, std::ostream& err);

}  // namespace devserver
