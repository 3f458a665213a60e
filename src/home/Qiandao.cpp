#include "home/Qiandao.h"

#include <cstdio>
#include <string>

#include "actions/Eases.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Array.h"
#include "base/Value.h"
#include "data/TableRow.h"
#include "data/TovaData.h"
#include "net/TovaRequests.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LayoutAnimation.h"

namespace tova {

namespace {
const char* const kAnimations = "qiandao.csb";
const char* const kStamp = "qd_qiandao.png";
const char* const kLit = "jiangliditu.png";
}  // namespace

const ScreenUses Qiandao::kUses = {
    "Qiandao",
    "qiandao/qiandao.csb",
    {
        {"img_zhong/img_compent", WidgetKind::ImageView},
        {"img_zhong/img_compent/panel_wupin", WidgetKind::Layout},
        {"img_zhong/img_compent/btn_guanbi", WidgetKind::Button},
    },
    {},
    {"newscaleout"},
    // One slot per sign-in day.
    {{"img_zhong/img_compent/panel_wupin/img_%d",
      {
          {"img_guang", WidgetKind::ImageView},
          {"img_qiandao", WidgetKind::ImageView},
          {"btn_prize", WidgetKind::Button},
          {"img_shuzi/lab_shuzi", WidgetKind::Label},
      },
      7}},
};

Qiandao* Qiandao::create() {
    return engine::createAutoreleased<Qiandao>();
}

Qiandao::Qiandao() : Screen(kUses) {
    const TovaData* data = TovaData::getCData();
    signDays_ = data->loginDays;
    prizeTaken_ = data->loginPrizeTaken;
    observe("MSG_GETLOGINPRIZE_401", &Qiandao::receiveGetLoginPrizeData);
}

Qiandao::~Qiandao() = default;

bool Qiandao::init() {
    if (!Screen::init() || !buildLayout()) return false;
    frame_ = bind<engine::ImageView>("img_zhong/img_compent");
    prizePanel_ = bind<engine::Layout>("img_zhong/img_compent/panel_wupin");
    close_ = dynamic_cast<engine::Button*>(
        onTouchEnded("img_zhong/img_compent/btn_guanbi", &Qiandao::guanbiTouch));
    initWupinList();
    zhangkaiAni();
    return true;
}

engine::ImageView* Qiandao::slot(int index) const {
    if (!prizePanel_) return nullptr;
    char name[24];
    std::snprintf(name, sizeof name, "img_%d", index);
    return prizePanel_->getChildByName<engine::ImageView>(name);
}

void Qiandao::initWupinList() {
    const engine::Array* rows = TovaData::getCData()->tables.loginPrize;
    if (!rows) return;
    for (size_t row = 0; row < rows->count(); ++row) {
        const int i = static_cast<int>(row);
        engine::ImageView* day = slot(i);
        if (!day) {
            report("no slot \"img_" + std::to_string(i) + "\" for sign-in day " +
                   std::to_string(i + 1));
            continue;
        }
        auto* light = day->getChildByName<engine::ImageView>("img_guang");
        auto* stamp = day->getChildByName<engine::ImageView>("img_qiandao");
        auto* prize = day->getChildByName<engine::Button>("btn_prize");
        auto* number = day->getChildByName<engine::Label>("lab_shuzi");
        const int type = rowInt(rows->objectAtIndex(row), "prize_type");
        const char* picture = type == 3 ? "qd_money.png" : type == 4 ? "qd_diamond.png" : nullptr;
        if (prize) {
            prize->setOpacity(255);
            if (picture)
                prize->loadTextures(picture, picture, picture, engine::TextureSource::Frame);
        }
        if (light) light->setOpacity(255);
        if (stamp) stamp->setOpacity(255);

        const bool today = i == signDays_ - 1;
        if (i < signDays_ - 1 || (today && prizeTaken_ == 1)) {
            if (light) light->loadTexture(kLit, engine::TextureSource::Frame);
            if (stamp) stamp->loadTexture(kStamp, engine::TextureSource::Frame);
        } else if (today) {
            if (light) light->loadTexture(kLit, engine::TextureSource::Frame);
            if (stamp) stamp->setVisible(false);
            if (prize) prize->addTouchEventListener(this, &Qiandao::qiandaoTouch);
        } else {
            if (light) light->setVisible(false);
            if (stamp) stamp->setVisible(false);
            if (prize) TovaData::changeWidgetColor(prize, 166, 166, 166);
        }
        if (number) number->setText(std::to_string(i + 1));
    }
}

void Qiandao::zhangkaiAni() {
    engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimations, "newscaleout");
}

void Qiandao::qiandaoTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    if (TovaData::getCData()->loginPrizeTaken != 0) return;
    sendGetLoginPrize();
}

void Qiandao::sendGetLoginPrize() {
    TovaRequests::send(TovaRequests::getLoginPrize());
}

void Qiandao::receiveGetLoginPrizeData(engine::Ref* object) {
    if (prizePanel_) prizePanel_->setTouchEnabled(false);
    engine::ImageView* today = slot(signDays_ - 1);
    auto* stamp = today ? today->getChildByName<engine::ImageView>("img_qiandao") : nullptr;
    if (!prizePanel_ || !today || !stamp) {
        showLoginPrize(object);
        return;
    }
    // The prize panel's children are switched off too, so no slot takes a second tap while the
    // stamp flies (the store's flag is set only when the pop-up shows).
    for (engine::Node* child : prizePanel_->getChildren())
        if (auto* day = dynamic_cast<engine::Widget*>(child))
            if (auto* prize = day->getChildByName<engine::Button>("btn_prize"))
                prize->setTouchEnabled(false);
    stamp->loadTexture(kStamp, engine::TextureSource::Frame);
    stamp->setVisible(true);
    stamp->setOpacity(0);

    if (stamp_) stamp_->removeFromParentAndCleanup(true);
    stamp_ = engine::ImageView::create();
    stamp_->loadTexture(kStamp, engine::TextureSource::Frame);
    const engine::Size panel = prizePanel_->getContentSize();
    stamp_->setPosition(engine::Vec2(panel.width / 2, panel.height / 2));
    stamp_->setScale(5.0f);
    prizePanel_->addChild(stamp_, 10);
    stamp_->runAction(engine::Sequence::create(
        engine::Spawn::create(
            engine::EaseBackOut::create(engine::MoveTo::create(0.2f, today->getPosition())),
            engine::ScaleTo::create(0.2f, 1.0f)),
        engine::CallFunc::create([this] { stamp_ = nullptr; }), engine::RemoveSelf::create()));

    // The text, not the object, waits for the fade: the layer may go before it ends.
    auto* content = dynamic_cast<engine::String*>(object);
    stamp->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.08f), engine::FadeIn::create(0.2f),
        engine::CallFunc::create([this, text = std::string(content ? content->getCString() : "")] {
            showLoginPrize(engine::String::create(text));
        })));
}

void Qiandao::showLoginPrize(engine::Ref* object) {
    auto* content = dynamic_cast<engine::String*>(object);
    CustomPop::show(content ? content->getCString() : "", 0);
    TovaData::getCData()->loginPrizeTaken = 1;
}

void Qiandao::guanbiTouch(engine::Ref*) {
    removeFromParentAndCleanup(true);
}

}  // namespace tova
