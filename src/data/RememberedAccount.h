#pragma once

#include <string>

namespace tova {

// The account the player used last: the name in the user defaults ("username"), the password in
// the platform's protected storage ("password"), never in the clear. The login screen fills it;
// the options screen empties it when the player changes account.
struct RememberedAccount {
    static std::string name();
    static std::string password();
    static void remember(const std::string& name, const std::string& password);
};

}  // namespace tova
