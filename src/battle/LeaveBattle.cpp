/*
 * Takes a finished battle off the screen, in the order layer, scene, notifications, with the mode
 * copied from the store before any of it.
 */
#include "battle/LeaveBattle.h"

#include "base/Value.h"
#include "data/TovaData.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Node.h"

namespace tova {

void leaveBattle(engine::Node* leaving) {
    const int32_t mode = TovaData::getCData()->fbMode;
    if (leaving) {
        // Without this reference the removal could destroy the layer while one of its own methods
        // is making this call.
        leaving->retain();
        leaving->autorelease();
        leaving->removeFromParentAndCleanup(true);
    }
    engine::Director::getInstance()->popScene();
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->postNotification("refresh_gushinei_xiaoguan", engine::Integer::create(mode));
    centre->postNotification("del_addedlayer");
}

}  // namespace tova
