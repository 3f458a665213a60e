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

// Back from the battle to the stage map: the battle scene is popped, then
// "refresh_gushinei_xiaoguan" (with fbMode) and "del_addedlayer" are posted. `leaving` is the
// layer that goes with it; it is removed now and kept alive to the end of the frame.
void leaveBattle(engine::Node* leaving);

}  // namespace tova
