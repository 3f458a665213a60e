/*
 * Copies a stage conversation into the shared data store and opens the layer that plays it.
 */
#include "battle/BattleConversation.h"

#include <cstdio>

#include "data/TovaData.h"
#include "story/ConversationLayer.h"

namespace tova {

bool openBattleConversation(engine::Node* opener, int timing, const char* endName) {
    TovaData* data = TovaData::getCData();
    engine::Array* rows = data->getConversationInfoById(data->curZhangId, data->curJieId,
                                                        data->curXiaoguanId, timing);
    if (!opener || !rows || rows->count() == 0) return false;
    // The old list is cleared only after the checks above, so an early refusal leaves the store's
    // previous conversation untouched.
    data->conversationList->removeAllObjects();
    for (engine::Ref* row : *rows) data->conversationList->addObject(row);
    // A name longer than the store's buffer is cut, but it still ends in a terminator.
    std::snprintf(data->conversationOverName, sizeof data->conversationOverName, "%s", endName);
    ConversationLayer* layer = ConversationLayer::create();
    if (!layer) return false;
    opener->addChild(layer);
    return true;
}

}  // namespace tova
