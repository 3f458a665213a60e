#pragma once

namespace engine {
class Node;
}

namespace tova {

// Shows the current stage's conversation of `timing` over `opener`, ending with `endName`: the
// store's conversationList takes the rows, conversationOverName the name, and a conversation
// layer is added as the opener's child. False, with nothing shown, when the stage has no line for
// that timing (the opener goes straight on).
bool openBattleConversation(engine::Node* opener, int timing, const char* endName);

}  // namespace tova
