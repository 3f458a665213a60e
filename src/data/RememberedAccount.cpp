/*
 * Keeps the two halves of the remembered account in separate stores, both read afresh on every
 * call.
 */
#include "data/RememberedAccount.h"

#include "platform/ProtectedStorage.h"
#include "platform/UserDefault.h"

namespace tova {

std::string RememberedAccount::name() {
    return engine::UserDefault::getInstance()->getStringForKey("username");
}

std::string RememberedAccount::password() {
    return engine::ProtectedStorage::getInstance()->getString("password");
}

// Replaces both halves in one call, so that a new name is not left beside the previous password.
void RememberedAccount::remember(const std::string& name, const std::string& password) {
    engine::UserDefault::getInstance()->setStringForKey("username", name);
    engine::UserDefault::getInstance()->flush();
    engine::ProtectedStorage::getInstance()->setString("password", password);
}

}  // namespace tova
