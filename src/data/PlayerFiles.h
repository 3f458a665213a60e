#pragma once

#include <string>
#include <vector>

#include "data/TovaRecords.h"

namespace tova {

// Reads a saved card bag ("xml/playercard.xml" as the game writes it: enciphered with `key`)
// back into cards, in file order. The game itself never reads these files; the designers' tools
// do. False with a message when the file cannot be read, deciphered or parsed as a card bag.
bool readPlayerCardFile(const std::string& path, const std::string& key,
                        std::vector<CardInfo>& cards, std::string& error);

}  // namespace tova
