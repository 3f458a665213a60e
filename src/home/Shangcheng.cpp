#include "home/Shangcheng.h"

#include <cstring>

#include "base/Value.h"
#include "data/TovaData.h"
#include "net/AccountRequests.h"
#include "net/HttpManager.h"
#include "net/TovaRequests.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformBridge.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"

namespace tova {

namespace {
constexpr WidgetAt<engine::ListView> kLists[4] = {
    {"List_daoju"}, {"List_libao"}, {"List_zhuangbei"}, {"img_di/List_zuanshi"}};
constexpr WidgetAt<engine::Layout> kRowModel{"panel_muban"};
// In a row.
constexpr WidgetAt<engine::Button> kBuy{"btn_item_buy"};
constexpr WidgetAt<engine::ImageView> kCurrency{"btn_item_buy/img_huobitype"};
constexpr WidgetAt<engine::Label> kPrice{"btn_item_buy/lab_item_price"};
constexpr WidgetAt<engine::Layout> kDiscount{"panel_dazhe"};
constexpr WidgetAt<engine::Label> kFormerPrice{"panel_dazhe/lab_price"};
constexpr WidgetAt<engine::ImageView> kBadge{"img_type"};
constexpr WidgetAt<engine::ImageView> kIcon{"img_icon/img_item_icon"};
constexpr WidgetAt<engine::Label> kName{"lab_item_name"};
constexpr WidgetAt<engine::Label> kAbout{"lab_miaoshu1"};
constexpr WidgetAt<engine::Label> kLimit{"lab_xiangou"};
}  // namespace

const ScreenUses Shangcheng::kUses = {
    "Shangcheng",
    "shangcheng/shangcheng.csb",
    {kLists[0], kLists[1], kLists[2], kLists[3], kRowModel},
    {1024, 1025, 1026, 1027},
    {},
    {{kRowModel.path,
      {kBuy, kCurrency, kPrice, kDiscount, kFormerPrice, kBadge, kIcon, kName, kAbout, kLimit}}},
};

Shangcheng* Shangcheng::create() {
    return engine::createAutoreleased<Shangcheng>();
}

Shangcheng::Shangcheng() : Screen(kUses) {
    observe("MSG_BUYZUANSHI_302", &Shangcheng::receiveBuyDiamondData);
    observe("buy_diamond_error", &Shangcheng::buyDiamondError);
    observe("sdkPaySuccess", &Shangcheng::receiveSdkPaySuccess);
}

Shangcheng::~Shangcheng() = default;

bool Shangcheng::init() {
    if (!Screen::init() || !buildLayout()) return false;
    for (int i = 0; i < 4; ++i) lists_[i] = bind(kLists[i]);
    template_ = bind(kRowModel);
    template_->setVisible(false);
    diamondList()->setItemModel(template_);
    if (const StoreList* store = TovaData::getCData()->storeList) diamonds_ = store->diamonds;
    showZuanshi();
    return true;
}

void Shangcheng::showZuanshi() {
    for (engine::ListView* list : lists_) list->removeAllItems();
    for (int i = 0; i < 3; ++i) {
        lists_[i]->setVisible(false);
        lists_[i]->setTouchEnabled(false);
    }
    engine::ListView* list = diamondList();
    list->setVisible(true);
    list->setTouchEnabled(true);
    const TovaData* data = TovaData::getCData();
    for (size_t i = 0; i < diamonds_.size(); ++i) {
        const DiamondInfo& d = diamonds_[i];
        list->insertDefaultItem(i);
        engine::Widget* row = list->getItem(i);
        if (!row) continue;
        row->setVisible(true);
        // The row's widgets first: the buy button takes the package's id as its name.
        engine::Button* buy = bindIn(row, kBuy);
        engine::Label* price = bindIn(row, kPrice);
        bindIn(row, kCurrency)->setVisible(false);
        buy->setTag(d.id);
        buy->setName(std::to_string(d.id));
        buy->setTouchEnabled(true);
        onTouchEnded(buy, &Shangcheng::zuanshibuyTouch);
        price->setText(d.pri);
        const bool fullPrice = std::strcmp(d.disc, "10.0") == 0;
        bindIn(row, kDiscount)->setVisible(!fullPrice);
        if (!fullPrice) bindIn(row, kFormerPrice)->setText(d.hpri);
        bindIn(row, kBadge)
            ->loadTexture(fullPrice ? "hot.png" : "sale.png", engine::TextureSource::Frame);
        bindIn(row, kIcon)->loadTexture("sc_diamond.png", engine::TextureSource::Frame);
        bindIn(row, kName)->setText(data->getTextByIdWithIntValue(1024, d.num));
        const std::string cost = data->getTextByIdWithStrValue(1025, d.pri);
        const std::string gain = data->getTextByIdWithIntValue(1026, d.num);
        bindIn(row, kAbout)->setText(cost + "," + gain);
        bindIn(row, kLimit)->setVisible(false);
    }
}

// Turns a number counted from 1 into an entry of diamonds_: with six packages 1 is the first, 6
// the last, and 0 and 7 are logged and give null. The pointer leads into diamonds_ and holds only
// while that list is unchanged.
const DiamondInfo* Shangcheng::package(int number, const char* what) {
    if (number < 1 || static_cast<size_t>(number) > diamonds_.size()) {
        engine::log("Shangcheng: %s for package %d, the shop lists %zu: refused", what, number,
                    diamonds_.size());
        return nullptr;
    }
    return &diamonds_[static_cast<size_t>(number) - 1];
}

void Shangcheng::zuanshibuyTouch(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Widget*>(sender);
    if (!button) return;
    const int tag = button->getTag();
    const DiamondInfo* d = package(tag, "purchase");
    if (!d) return;
    const int price = AccountRequests::priceOf(d->desc);
    if (price < 0 || price > AccountRequests::kMaxPrice) {
        engine::log(
            "Shangcheng: package %d's description holds no price after its lead-in: refused", tag);
        return;
    }
    sendHttpCreatePayOrder(tag, AccountRequests::productName(price).c_str(), price);
}

void Shangcheng::sendHttpCreatePayOrder(int productId, const char* productName, int orderPrice) {
    TovaData* data = TovaData::getCData();
    const AccountRequest order =
        AccountRequests::createPayOrder(productId, productName ? productName : "", orderPrice);
    data->payOrderId.clear();
    if (AccountRequests::send(order) != HttpManager::kAccepted) return;
    PlatformBridge::sdkPay(orderPrice * 100, productId, data->payOrderId,
                           order.body["playerId"].asInt());
}

void Shangcheng::receiveSdkPaySuccess(engine::Ref* object) {
    auto* number = dynamic_cast<engine::Integer*>(object);
    const DiamondInfo* d = package(number ? number->getValue() : 0, "payment");
    if (!d) return;
    TovaData* data = TovaData::getCData();
    if (data->payOrderId.empty() || data->payOrderId == data->reportedPayOrderId) {
        // Its credit is on the way or in: a second report would only be refused.
        engine::log("Shangcheng: payment of order \"%s\" reported again: not sent",
                    data->payOrderId.c_str());
        return;
    }
    data->reportedPayOrderId = data->payOrderId;
    TovaRequests::send(TovaRequests::buyDiamondWithChannel(d->desc));
}

// Passes the reply on unchanged under another name, for whoever observes "add_buydiamond_ani".
void Shangcheng::receiveBuyDiamondData(engine::Ref* object) {
    engine::NotificationCenter::getInstance()->postNotification("add_buydiamond_ani", object);
}

void Shangcheng::buyDiamondError(engine::Ref*) {
    CustomPop::show(text(1027).c_str(), 0);
}

}  // namespace tova
