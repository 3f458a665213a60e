#pragma once

#include <string>
#include <vector>

#include "data/TovaRecords.h"
#include "ui/Screen.h"

namespace engine {
class ListView;
class Widget;
}  // namespace engine

namespace tova {

// The shop tab: the diamond packages of the login snapshot. A tap asks the account service for a
// payment order and hands it to the platform's payment; the platform's "sdkPaySuccess" asks the
// game server to credit the diamonds (351), which the main scene then animates.
class Shangcheng : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;

    static Shangcheng* create();
    Shangcheng();
    ~Shangcheng() override;
    bool init() override;

    void showZuanshi();
    void zuanshibuyTouch(engine::Ref* sender);
    void sendHttpCreatePayOrder(int productId, const char* productName, int orderPrice);
    void receiveSdkPaySuccess(engine::Ref* object);
    void receiveBuyDiamondData(engine::Ref* object);
    void buyDiamondError(engine::Ref* object);

    const std::vector<DiamondInfo>& diamonds() const { return diamonds_; }
    engine::ListView* diamondList() const { return lists_[3]; }

private:
    // The package of the snapshot with this number (1 first), or null (logged) outside it.
    const DiamondInfo* package(int number, const char* what);

    engine::ListView* lists_[4] = {};  // props, gift packs, equipment, diamonds
    engine::Widget* template_ = nullptr;
    std::vector<DiamondInfo> diamonds_;
};

}  // namespace tova
