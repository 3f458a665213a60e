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

constexpr WidgetAt<engine::ImageView> kFrame{"img_zhong/img_compent"};
constexpr WidgetAt<engine::Layout> kPrizePanel{"img_zhong/img_compent/panel_wupin"};
constexpr WidgetAt<engine::Button> kClose{"img_zhong/img_compent/btn_guanbi"};
// In a day's slot.
constexpr WidgetAt<engine::ImageView> kLight{"img_guang"};
constexpr WidgetAt<engine::ImageView> kStampMark{"img_qiandao"};
constexpr WidgetAt<engine::Button> kPrize{"btn_prize"};
constexpr WidgetAt<engine::Label> kDayNumber{"img_shuzi/lab_shuzi"};
}  // namespace

const ScreenUses Qiandao::kUses = {
    "Qiandao",
    "qiandao/qiandao.csb",
    {kFrame, kPrizePanel, kClose},
    {},
    {"newscaleout"},
    // One slot per sign-in day.
    {{"img_zhong/img_compent/panel_wupin/img_%d", {kLight, kStampMark, kPrize, kDayNumber}, 7}},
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
    frame_ = bind(kFrame);
    prizePanel_ = bind(kPrizePanel);
    close_ = onTouchEnded(kClose, &Qiandao::guanbiTouch);
    initWupinList();
    zhangkaiAni();
    return true;
}

engine::ImageView* Qiandao::slot(int index) const {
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
        engine::ImageView* light = bindIn(day, kLight);
        engine::ImageView* stamp = bindIn(day, kStampMark);
        engine::Button* prize = bindIn(day, kPrize);
        const int type = rowInt(rows->objectAtIndex(row), "prize_type");
        const char* picture = type == 3 ? "qd_money.png" : type == 4 ? "qd_diamond.png" : nullptr;
        prize->setOpacity(255);
        if (picture) prize->loadTextures(picture, picture, picture, engine::TextureSource::Frame);
        light->setOpacity(255);
        stamp->setOpacity(255);

        const bool today = i == signDays_ - 1;
        if (i < signDays_ - 1 || (today && prizeTaken_ == 1)) {
            light->loadTexture(kLit, engine::TextureSource::Frame);
            stamp->loadTexture(kStamp, engine::TextureSource::Frame);
        } else if (today) {
            light->loadTexture(kLit, engine::TextureSource::Frame);
            stamp->setVisible(false);
            onTouchEnded(prize, &Qiandao::qiandaoTouch);
        } else {
            light->setVisible(false);
            stamp->setVisible(false);
            TovaData::changeWidgetColor(prize, 166, 166, 166);
        }
        bindIn(day, kDayNumber)->setText(std::to_string(i + 1));
    }
}

void Qiandao::zhangkaiAni() {
    engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimations, "newscaleout");
}

void Qiandao::qiandaoTouch(engine::Ref*) {
    if (TovaData::getCData()->loginPrizeTaken != 0) return;
    sendGetLoginPrize();
}

void Qiandao::sendGetLoginPrize() {
    TovaRequests::send(TovaRequests::getLoginPrize());
}

void Qiandao::receiveGetLoginPrizeData(engine::Ref* object) {
    prizePanel_->setTouchEnabled(false);
    engine::ImageView* today = slot(signDays_ - 1);
    engine::ImageView* stamp = today ? bindIn(today, kStampMark) : nullptr;
    // A stand-in runs no action: without the panel or the stamp the pop-up comes at once.
    if (isStandIn(prizePanel_) || !today || isStandIn(stamp)) {
        showLoginPrize(object);
        return;
    }
    // The slots' prizes are switched off too, so no slot takes a second tap while the stamp
    // flies.
    for (int i = 0; engine::ImageView* day = slot(i); ++i)
        bindIn(day, kPrize)->setTouchEnabled(false);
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
}

void Qiandao::guanbiTouch(engine::Ref*) {
    // The cleanup also ends the running stamp actions, whose callbacks hold a pointer to this
    // layer.
    removeFromParentAndCleanup(true);
}

}  // namespace tova
