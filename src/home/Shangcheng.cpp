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
const char* const kListPaths[4] = {"List_daoju", "List_libao", "List_zhuangbei",
                                   "img_di/List_zuanshi"};
}  // namespace

const ScreenUses Shangcheng::kUses = {
    "Shangcheng",
    "shangcheng/shangcheng.csb",
    {
        {"List_daoju", WidgetKind::ListView},
        {"List_libao", WidgetKind::ListView},
        {"List_zhuangbei", WidgetKind::ListView},
        {"img_di/List_zuanshi", WidgetKind::ListView},
        {"panel_muban", WidgetKind::Layout},
    },
    {1024, 1025, 1026, 1027},
    {},
    {{"panel_muban",
      {
          {"btn_item_buy", WidgetKind::Button},
          {"btn_item_buy/img_huobitype", WidgetKind::ImageView},
          {"btn_item_buy/lab_item_price", WidgetKind::Label},
          {"panel_dazhe", WidgetKind::Layout},
          {"panel_dazhe/lab_price", WidgetKind::Label},
          {"img_type", WidgetKind::ImageView},
          {"img_icon/img_item_icon", WidgetKind::ImageView},
          {"lab_item_name", WidgetKind::Label},
          {"lab_miaoshu1", WidgetKind::Label},
          {"lab_xiangou", WidgetKind::Label},
      }}},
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
    if (!Screen::init()) return false;
    buildLayout();
    for (int i = 0; i < 4; ++i) lists_[i] = bind<engine::ListView>(kListPaths[i]);
    template_ = bind<engine::Layout>("panel_muban");
    if (template_) template_->setVisible(false);
    if (diamondList() && template_) diamondList()->setItemModel(template_);
    if (const StoreList* store = TovaData::getCData()->storeList) diamonds_ = store->diamonds;
    showZuanshi();
    return true;
}

void Shangcheng::showZuanshi() {
    for (engine::ListView* list : lists_)
        if (list) list->removeAllItems();
    for (int i = 0; i < 3; ++i)
        if (lists_[i]) {
            lists_[i]->setVisible(false);
            lists_[i]->setTouchEnabled(false);
        }
    engine::ListView* list = diamondList();
    if (!list) return;
    list->setVisible(true);
    list->setTouchEnabled(true);
    if (!list->getItemModel()) return;
    const TovaData* data = TovaData::getCData();
    for (size_t i = 0; i < diamonds_.size(); ++i) {
        const DiamondInfo& d = diamonds_[i];
        list->insertDefaultItem(i);
        engine::Widget* row = list->getItem(i);
        if (!row) continue;
        row->setVisible(true);
        if (auto* buy = row->getChildByName<engine::Button>("btn_item_buy")) {
            buy->setTag(d.id);
            buy->setName(std::to_string(d.id));
            buy->setTouchEnabled(true);
            buy->addTouchEventListener(this, &Shangcheng::zuanshibuyTouch);
            if (auto* currency = buy->getChildByName("img_huobitype")) currency->setVisible(false);
            if (auto* price = buy->getChildByName<engine::Label>("lab_item_price"))
                price->setText(d.pri);
        }
        const bool fullPrice = std::strcmp(d.disc, "10.0") == 0;
        if (auto* discount = row->getChildByName("panel_dazhe")) {
            discount->setVisible(!fullPrice);
            if (auto* former = discount->getChildByName<engine::Label>("lab_price"))
                if (!fullPrice) former->setText(d.hpri);
        }
        if (auto* badge = row->getChildByName<engine::ImageView>("img_type"))
            badge->loadTexture(fullPrice ? "hot.png" : "sale.png", engine::TextureSource::Frame);
        if (auto* icon = row->getChildByName<engine::ImageView>("img_item_icon"))
            icon->loadTexture("sc_diamond.png", engine::TextureSource::Frame);
        if (auto* name = row->getChildByName<engine::Label>("lab_item_name"))
            name->setText(data->getTextByIdWithIntValue(1024, d.num));
        if (auto* about = row->getChildByName<engine::Label>("lab_miaoshu1")) {
            const std::string price = data->getTextByIdWithStrValue(1025, d.pri);
            const std::string gain = data->getTextByIdWithIntValue(1026, d.num);
            about->setText(price + "," + gain);
        }
        if (auto* limit = row->getChildByName("lab_xiangou")) limit->setVisible(false);
    }
}

const DiamondInfo* Shangcheng::package(int number, const char* what) {
    if (number < 1 || static_cast<size_t>(number) > diamonds_.size()) {
        engine::log("Shangcheng: %s for package %d, the shop lists %zu: refused", what, number,
                    diamonds_.size());
        return nullptr;
    }
    return &diamonds_[static_cast<size_t>(number) - 1];
}

void Shangcheng::zuanshibuyTouch(engine::Ref* sender, engine::TouchEventType type) {
    auto* button = dynamic_cast<engine::Widget*>(sender);
    if (type != engine::TouchEventType::Ended || !button) return;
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
    TovaRequests::send(TovaRequests::buyDiamondWithChannel(d->desc));
}

void Shangcheng::receiveBuyDiamondData(engine::Ref* object) {
    engine::NotificationCenter::getInstance()->postNotification("add_buydiamond_ani", object);
}

void Shangcheng::buyDiamondError(engine::Ref*) {
    CustomPop::show(text(1027).c_str(), 0);
}

}  // namespace tova
