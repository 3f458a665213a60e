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
    static const ScreenSpec kSpec;
    // The description texts carry this many bytes before the price.
    static constexpr size_t kPriceLeadIn = 24;
    // The highest price whose hundredths the platform's payment can be given.
    static constexpr int kMaxPrice = 21474836;

    static Shangcheng* create();
    Shangcheng();
    ~Shangcheng() override;
    bool init() override;

    void showZuanshi();
    void zuanshibuyTouch(engine::Ref* sender, engine::TouchEventType type);
    void sendHttpCreatePayOrder(int productId, const char* productName, int orderPrice);
    void receiveSdkPaySuccess(engine::Ref* object);
    void receiveBuyDiamondData(engine::Ref* object);
    void buyDiamondError(engine::Ref* object);

    // The price a package description holds after its lead-in (leading digits, at most 30
    // bytes; 0 without digits; above kMaxPrice for a longer number), or -1 when the description is
    // shorter than the lead-in.
    static int priceOf(const char* desc);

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
