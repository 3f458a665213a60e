#pragma once

#include <string>
#include <vector>

#include "data/TovaRecords.h"

namespace tova {

// Gives the device (the writable folder) its own copies of the temporary file and the player
// files, from the packaged ones, where it has none yet; the first launch calls it, so that the
// writers, which write only where the temporary file exists, find the device's copies first.
// Returns how many files were copied.
int seedDeviceFiles();

// Reads a saved card bag ("xml/playercard.xml" as the game writes it: enciphered with `key`)
// back into cards, in file order. The game itself never reads these files; the designers' tools
// do. False with a message when the file cannot be read, deciphered or parsed as a card bag.
bool readPlayerCardFile(const std::string& path, const std::string& key,
                        std::vector<CardInfo>& cards, std::string& error);

}  // namespace tova
