#pragma once

namespace engine {
class Node;
}

namespace tova {

// Back from the battle to the stage map: the battle scene is popped, then
// "refresh_gushinei_xiaoguan" (with fbMode) and "del_addedlayer" are posted. `leaving` is the
// layer that goes with it; it is removed now and kept alive to the end of the frame.
void leaveBattle(engine::Node* leaving);

}  // namespace tova
