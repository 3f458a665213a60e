/*
 * Switches between a battle and the screens around it. openBattleConversation hands the dialogue
 * over through the shared store, filling its row list and ending name before the layer is created,
 * while leaveBattle tears down, pops the scene and only then notifies.
 */
#include "battle/BattleFlow.h"

#include <cstdio>

#include "base/Value.h"
#include "data/TovaData.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "story/ConversationLayer.h"

namespace tova {

bool openBattleConversation(engine::Node* opener, int timing, const char* endName) {
    TovaData* data = TovaData::getCData();
    engine::Array* rows = data->getConversationInfoById(data->curZhangId, data->curJieId,
                                                        data->curXiaoguanId, timing);
    if (!opener || !rows || rows->count() == 0) return false;
    data->conversationList->removeAllObjects();
    for (engine::Ref* row : *rows) data->conversationList->addObject(row);
    // A name longer than the store's buffer is cut to fit and still terminated.
    std::snprintf(data->conversationOverName, sizeof data->conversationOverName, "%s", endName);
    ConversationLayer* layer = ConversationLayer::create();
    if (!layer) return false;
    opener->addChild(layer);
    return true;
}

void leaveBattle(engine::Node* leaving) {
    // Read before anything is torn down, so the notification carries the mode the battle had.
    const int32_t mode = TovaData::getCData()->fbMode;
    if (leaving) {
        // The extra reference comes before the removal, which may drop the last one while the
        // layer's own code is still running.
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
