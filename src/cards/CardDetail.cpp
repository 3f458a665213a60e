#include "cards/CardDetail.h"

#include <string>

#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace tova {

CardDetail* CardDetail::shown_ = nullptr;

CardInfo friendshipCard(const FriendInfo& who) {
    CardInfo card = TovaData::getCData()->addCardAnotherPropertiesById(who.fcid);
    card.id = who.fcid;
    card.lv = who.fclv;
    card.atk = who.fcatk;
    card.hp = who.fchp;
    return card;
}

const ScreenUses CardDetail::kUses = {
    "CardDetail",
    "carddetail/carddetail.csb",
    {
        {"Image_bg", WidgetKind::ImageView},
        {"Image_bg/Image_icon", WidgetKind::ImageView},
        {"Image_bg/Lab_name1", WidgetKind::Label},
        {"Image_bg/Lab_lv", WidgetKind::Label},
        {"Image_bg/Lab_attack", WidgetKind::Label},
        {"Image_bg/Lab_hp", WidgetKind::Label},
        {"Image_bg/Lab_star", WidgetKind::Label},
        {"Image_bg/Lab_skill", WidgetKind::Label},
        {"Image_bg/Lab_group", WidgetKind::Label},
        {"Image_bg/Lab_carddesc", WidgetKind::Label},
        {"Image_bg/Lab_skilldesc", WidgetKind::Label},
        {"Image_bg/Lab_class", WidgetKind::Label},
    },
    {1046, 1047, 1048, 1049, 1050, 1051, 1052},  // the group names
    {},
};

CardDetail* CardDetail::create() {
    return engine::createAutoreleased<CardDetail>();
}

CardDetail::~CardDetail() {
    // The layer can also go with its scene (a return to the start scene): the next show() then
    // builds a new one instead of filling a destroyed layer.
    if (shown_ == this) shown_ = nullptr;
}

bool CardDetail::init() {
    if (!Screen::init()) return false;
    if (!buildLayout()) return false;
    layoutRoot()->addTouchEventListener(this, &CardDetail::rootTouch);
    background_ = bind<engine::ImageView>("Image_bg");
    icon_ = bind<engine::ImageView>("Image_bg/Image_icon");
    name_ = bind<engine::Label>("Image_bg/Lab_name1");
    level_ = bind<engine::Label>("Image_bg/Lab_lv");
    attack_ = bind<engine::Label>("Image_bg/Lab_attack");
    hp_ = bind<engine::Label>("Image_bg/Lab_hp");
    star_ = bind<engine::Label>("Image_bg/Lab_star");
    skill_ = bind<engine::Label>("Image_bg/Lab_skill");
    group_ = bind<engine::Label>("Image_bg/Lab_group");
    cardDesc_ = bind<engine::Label>("Image_bg/Lab_carddesc");
    skillDesc_ = bind<engine::Label>("Image_bg/Lab_skilldesc");
    cardClass_ = bind<engine::Label>("Image_bg/Lab_class");
    return true;
}

void CardDetail::show(const CardInfo& card) {
    if (!shown_) {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        CardDetail* detail = scene ? create() : nullptr;
        if (!detail) {
            engine::log("CardDetail: no running scene to show card %d on", card.id);
            return;
        }
        scene->addChild(detail);
        shown_ = detail;
    }
    shown_->updateUI(card);
}

void CardDetail::updateUI(const CardInfo& card) {
    TovaData* data = TovaData::getCData();
    const auto number = [](int value) { return std::to_string(value); };
    if (icon_) {
        icon_->loadTexture("card/medium/" + number(tovaGetCardId(card.id)) + "_m.png");
        TovaCardImg::drawMedium(icon_, card);
    }
    const std::pair<engine::Label*, std::string> texts[] = {
        {name_, card.name},
        {level_, number(card.lv)},
        {attack_, number(card.atk)},
        {hp_, number(card.hp)},
        {star_, number(card.star)},
        {skill_, data->getSkillNameBySkillId(card.skill)},
        {group_, data->getGroupNameByGroupId(card.group)},
        {cardDesc_, card.card_desc},
        {skillDesc_, data->getSkillDescBySkillId(card.skill)},
        {cardClass_, number(card.cardClass)},
    };
    for (const auto& [label, text] : texts)
        if (label) label->setText(text);
}

void CardDetail::rootTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    if (shown_ == this) shown_ = nullptr;
    removeFromParentAndCleanup(true);
    engine::NotificationCenter::getInstance()->postNotification("show_carddetail_over");
}

}  // namespace tova
