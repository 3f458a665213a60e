/*
 * Shows one card's picture and values in a single layer that is reused while it is open. show()
 * finds or builds that layer on the running scene and hands the card to updateUI(), which
 * overwrites every value. The static pointer shown_ links the calls and owns nothing: the scene
 * holds the layer, so both the tap that closes it and the destructor must clear the pointer.
 */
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

// Starts from the table's record for fcid, so name, skill, group and the like come from there,
// then puts the friend's level, attack and health over it. The id is set again, so it is the
// friend's card id whatever the lookup returned.
CardInfo friendshipCard(const FriendInfo& who) {
    CardInfo card = TovaData::getCData()->addCardAnotherPropertiesById(who.fcid);
    card.id = who.fcid;
    card.lv = who.fclv;
    card.atk = who.fcatk;
    card.hp = who.fchp;
    return card;
}

namespace {
constexpr WidgetAt<engine::ImageView> kImageBg{"Image_bg"};
constexpr WidgetAt<engine::ImageView> kImageIcon{"Image_bg/Image_icon"};
constexpr WidgetAt<engine::Label> kLabName1{"Image_bg/Lab_name1"};
constexpr WidgetAt<engine::Label> kLabLv{"Image_bg/Lab_lv"};
constexpr WidgetAt<engine::Label> kLabAttack{"Image_bg/Lab_attack"};
constexpr WidgetAt<engine::Label> kLabHp{"Image_bg/Lab_hp"};
constexpr WidgetAt<engine::Label> kLabStar{"Image_bg/Lab_star"};
constexpr WidgetAt<engine::Label> kLabSkill{"Image_bg/Lab_skill"};
constexpr WidgetAt<engine::Label> kLabGroup{"Image_bg/Lab_group"};
constexpr WidgetAt<engine::Label> kLabCarddesc{"Image_bg/Lab_carddesc"};
constexpr WidgetAt<engine::Label> kLabSkilldesc{"Image_bg/Lab_skilldesc"};
constexpr WidgetAt<engine::Label> kLabClass{"Image_bg/Lab_class"};
}  // namespace

const ScreenUses CardDetail::kUses = {
    "CardDetail",
    "carddetail/carddetail.csb",
    {
        kImageBg,
        kImageIcon,
        kLabName1,
        kLabLv,
        kLabAttack,
        kLabHp,
        kLabStar,
        kLabSkill,
        kLabGroup,
        kLabCarddesc,
        kLabSkilldesc,
        kLabClass,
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

// The tap handler sits on the layout's root, so the card closes wherever the root takes the touch.
bool CardDetail::init() {
    if (!Screen::init() || !buildLayout()) return false;
    onTouchEnded(layoutRoot(), &CardDetail::rootTouch);
    background_ = bind(kImageBg);
    icon_ = bind(kImageIcon);
    name_ = bind(kLabName1);
    level_ = bind(kLabLv);
    attack_ = bind(kLabAttack);
    hp_ = bind(kLabHp);
    star_ = bind(kLabStar);
    skill_ = bind(kLabSkill);
    group_ = bind(kLabGroup);
    cardDesc_ = bind(kLabCarddesc);
    skillDesc_ = bind(kLabSkilldesc);
    cardClass_ = bind(kLabClass);
    return true;
}

void CardDetail::show(const CardInfo& card) {
    if (!shown_) {
        // Without a running scene nothing is created, and the card is logged and dropped. shown_
        // is set only once the layer is in the scene, so it never points to a layer that failed to
        // build.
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
    icon_->loadTexture("card/medium/" + number(tovaGetCardId(card.id)) + "_m.png");
    TovaCardImg::drawMedium(icon_, card);
    // Skill and group are stored as ids and turned into text by the data store; plain figures are
    // printed as they are, so level 12 becomes "12". A label missing from the layout is skipped
    // below.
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

void CardDetail::rootTouch(engine::Ref*) {
    // Cleared before the layer is removed, so a show() made by a listener of the notification
    // builds a new layer. The destructor makes the same test because it may run later, when shown_
    // already points to that newer layer.
    if (shown_ == this) shown_ = nullptr;
    removeFromParentAndCleanup(true);
    // Posted last, when the card is off the screen. Removal may have destroyed this object, so no
    // member may be used from here on.
    engine::NotificationCenter::getInstance()->postNotification("show_carddetail_over");
}

}  // namespace tova
