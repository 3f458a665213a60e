#pragma once

#include <string>
#include <vector>

#include "data/TovaRecords.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
class ListView;
}  // namespace engine

namespace tova {

// The transit station: the reward items the server keeps for the player, one row each; a row
// collects its item, the collect-all button every item (request 402).
class Zhongzhuanzhan : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Zhongzhuanzhan* create();
    Zhongzhuanzhan();
    ~Zhongzhuanzhan() override;
    bool init() override;

    void initPrizeListView();
    void refreshLabNum();
    void touchEvent(engine::Ref* sender, engine::TouchEventType type);
    void oneKeyTouch(engine::Ref* sender);
    void sendChargeTransitMsgData(const std::string& ids);
    void showChargeResult(engine::Ref* object);
    void btnFadeOutCallBack();
    void fanhuiTouch(engine::Ref* sender);

    // The ids of every item, in list order, joined by ",".
    static std::string joinedIds(const std::vector<TransitInfo>& items);

    engine::ListView* list() const { return list_; }
    int chargeMode() const { return chargeMode_; }

private:
    engine::ListView* list_ = nullptr;
    engine::Label* count_ = nullptr;
    int chargeMode_ = 0;
    int chargeId_ = -1;
    int chargeRow_ = -1;
};

}  // namespace tova
