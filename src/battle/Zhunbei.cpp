/*
 * Shows a stage before its battle and decides whether the player may go in. init() copies the
 * chosen stage's record into stage_ and the shared TovaData, then fills the layout from that copy:
 * boss picture, deck slots, totals and reward icons. After that, touches and notifications drive
 * it: the deck editor reports a saved deck through "refresh_kazu", which redraws slots and totals
 * from the store. The enter button, the guide overlay and the guide's notification all end in
 * jinruTouch(), so the monster check there covers each of them.
 */
#include "battle/Zhunbei.h"

#include <string>

#include "actions/IntervalActions.h"
#include "battle/Zhandou.h"
#include "cards/KazubianchengNew.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "platform/Log.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LayoutAnimation.h"
#include "ui/Navigator.h"
#include "ui/TouchGroup.h"

namespace tova {

namespace {

const char* const kBackdrop = "mohubeijing/mohubeijing_gushi.csb";
const char* const kSlots[Zhunbei::kDeckSize] = {
    "img_zhong/panel_di/Btn_card1", "img_zhong/panel_di/Btn_card2", "img_zhong/panel_di/Btn_card3",
    "img_zhong/panel_di/Btn_card4", "img_zhong/panel_di/Btn_card5",
};
// The index in this table is the anchor number that getPrizeAnchors() returns, so the entries must
// stay in the order point_0 to point_8.
const char* const kAnchors[Zhunbei::kPrizeAnchorCount] = {
    "img_zhong/panel_prize/point_0", "img_zhong/panel_prize/point_1",
    "img_zhong/panel_prize/point_2", "img_zhong/panel_prize/point_3",
    "img_zhong/panel_prize/point_4", "img_zhong/panel_prize/point_5",
    "img_zhong/panel_prize/point_6", "img_zhong/panel_prize/point_7",
    "img_zhong/panel_prize/point_8",
};
// Text id of the refusal shown by jinruTouch(); the stage name is filled into it as its value.
constexpr int kBadStageText = 1070;
constexpr float kBlink = 0.5f;

// Joins the three stage numbers for messages: zhang_id 1, jie_id 2 and xiaoguan_id 3 give "1-2-3".
std::string stageName(const FbInfo& stage) {
    return std::to_string(stage.zhang_id) + "-" + std::to_string(stage.jie_id) + "-" +
           std::to_string(stage.xiaoguan_id);
}

constexpr WidgetAt<engine::Button> kBtnFanhui{"img_zhong/img_fanhuidi/btn_fanhui"};
constexpr WidgetAt<engine::Button> kBtnJinru{"img_zhong/panel_shang/btn_jinru"};
constexpr WidgetAt<engine::ImageView> kImgJinruzi{"img_zhong/panel_shang/btn_jinru/img_jinruzi"};
constexpr WidgetAt<engine::ImageView> kImgBossicon{"img_zhong/panel_shang/img_bossicon"};
constexpr WidgetAt<engine::LabelAtlas> kAtlasZhandouli{
    "img_zhong/panel_di/img_zhandouli/atlas_zhandouli"};
constexpr WidgetAt<engine::LabelAtlas> kAtlasShengming{
    "img_zhong/panel_di/img_shengming/atlas_shengming"};
constexpr WidgetAt<engine::Layout> kPanelPrize{"img_zhong/panel_prize"};
}  // namespace

// init() binds its widgets through the same constants, so a path or widget type is changed in one
// place. The card slots are listed as plain buttons although init() needs them as TovaCardBtn.
const ScreenUses Zhunbei::kUses = {
    "Zhunbei",
    "zhunbei/zhunbei.csb",
    {
        kBtnFanhui,
        kBtnJinru,
        kImgJinruzi,
        kImgBossicon,
        kAtlasZhandouli,
        kAtlasShengming,
        {kSlots[0], WidgetKind::Button},
        {kSlots[1], WidgetKind::Button},
        {kSlots[2], WidgetKind::Button},
        {kSlots[3], WidgetKind::Button},
        {kSlots[4], WidgetKind::Button},
        kPanelPrize,
        {kAnchors[0], WidgetKind::Widget},
        {kAnchors[1], WidgetKind::Widget},
        {kAnchors[2], WidgetKind::Widget},
        {kAnchors[3], WidgetKind::Widget},
        {kAnchors[4], WidgetKind::Widget},
        {kAnchors[5], WidgetKind::Widget},
        {kAnchors[6], WidgetKind::Widget},
        {kAnchors[7], WidgetKind::Widget},
        {kAnchors[8], WidgetKind::Widget},
    },
    {kBadStageText},
    {"fazhen"},
};

Zhunbei* Zhunbei::create() {
    return engine::createAutoreleased<Zhunbei>();
}

Zhunbei::~Zhunbei() {
    engine::LayoutAnimationManager::getInstance()->releaseAnimations(kUses.layout);
}

// The four notifications are the ways other code reaches this layer: a deck saved in the editor, a
// request to close, the guide's step and the start answer.
Zhunbei::Zhunbei() : Screen(kUses) {
    observe("refresh_kazu", &Zhunbei::refreshKazuCards);
    observe("del_addedlayer", &Zhunbei::closeLayer);
    observe("MSG_XSYD_11", &Zhunbei::guideStep11);
    observe("MSG_ZHANDOUKAISHI_252", &Zhunbei::receiveZhandoukaishiData);
}

bool Zhunbei::init() {
    if (!Screen::init()) return false;

    TovaData* data = TovaData::getCData();
    // The mode is part of the lookup, as the same three numbers are passed for whichever fbMode is
    // set.
    stage_ = data->getFbGuanInfoById(data->curZhangId, data->curJieId, data->curXiaoguanId,
                                     data->fbMode);
    // The stage is published before the layout is built, so curFbInfo is set even when
    // buildLayout() fails and init() returns false.
    data->curFbInfo = stage_;

    if (!buildLayout()) return false;
    addBackdrop(kBackdrop);
    onTouchEnded(kBtnFanhui, &Zhunbei::fanhuiTouch);
    enter_ = bind(kBtnJinru);
    onTouchEnded(enter_, &Zhunbei::jinruTouch);
    enterCaption_ = bind(kImgJinruzi);
    // Button and caption each get an action of their own. One round lasts 1.5 seconds: 0.5 fading
    // in, 0.5 fully shown, 0.5 fading out.
    for (engine::Node* blinking :
         {static_cast<engine::Node*>(enter_), static_cast<engine::Node*>(enterCaption_)}) {
        if (!blinking) continue;
        blinking->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeIn::create(kBlink), engine::DelayTime::create(kBlink),
            engine::FadeOut::create(kBlink))));
    }

    // The first monster of the list supplies the picture; with an empty list the layout's own
    // picture stays.
    if (auto* boss = bind(kImgBossicon))
        if (!stage_.monsterIds.empty())
            boss->loadTexture("monster/" + std::to_string(stage_.monsterIds.front()) + ".png");

    const std::array<CardInfo, kDeckSize> deck = data->getKazuFromCardBag();
    for (int i = 0; i < kDeckSize; ++i) {
        // The cast gives null when the layout holds no TovaCardBtn at that path. Such a slot gets
        // neither a touch handler nor a card, and refreshKazuCards() skips it as well.
        slots_[i] = dynamic_cast<TovaCardBtn*>(bind<engine::Button>(kSlots[i]));
        if (slots_[i]) onTouchEnded(slots_[i], &Zhunbei::kazuTouch);
        // An empty slot keeps the layout's picture.
        if (slots_[i] && deck[static_cast<size_t>(i)].id != -1)
            showCard(slots_[i], deck[static_cast<size_t>(i)]);
    }
    attack_ = bind(kAtlasZhandouli);
    hp_ = bind(kAtlasShengming);
    showTotals();

    prizePanel_ = bind(kPanelPrize);
    // The anchor positions must be read before showPrizes() runs, because getPrizePos() takes them
    // from prizeAnchors_. An anchor that is not found keeps the default position.
    for (int i = 0; i < kPrizeAnchorCount; ++i)
        if (engine::Widget* anchor = bind<engine::Widget>(kAnchors[i]))
            prizeAnchors_[i] = anchor->getPosition();
    showPrizes();

    engine::LayoutAnimationManager::getInstance()->playAnimation("zhunbei.csb", "fazhen");

    if (data->isXinshou) {
        // The overlay gets a handler of its own that passes only the Ended touch on to
        // jinruTouch(), so a press during the guide enters once, on release.
        guide_ = Xinshouyindao::layOver(
            this, enter_,
            [this](engine::Ref* sender, engine::TouchEventType type) {
                if (type == engine::TouchEventType::Ended) jinruTouch(sender);
            },
            11);
    }
    return true;
}

void Zhunbei::showCard(TovaCardBtn* slot, const CardInfo& card) {
    const std::string picture = "card/small/" + std::to_string(tovaGetCardId(card.id)) + "_s.png";
    slot->loadTextures(picture, picture, "");
    slot->initMediumUI(card);
}

// Reads the totals from the player's stored record, which the editor updates before it posts
// "refresh_kazu". Without a base record both show 0.
void Zhunbei::showTotals() {
    const BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo;
    attack_->setText(std::to_string(base ? base->deckAttack : 0));
    hp_->setText(std::to_string(base ? base->deckHp : 0));
}

std::vector<int> Zhunbei::getPrizeAnchors(int count) {
    if (count < 1 || count > 5) return {};
    // The icons sit on every other anchor around the middle one (4).
    std::vector<int> anchors;
    // The first anchor lies count - 1 places before the middle and each further one two places on:
    // 1 gives 4, 2 gives 3 and 5, 3 gives 2, 4 and 6, and 5 gives 0, 2, 4, 6 and 8. A sixth icon
    // would start at -1, hence the limit above.
    for (int i = 0; i < count; ++i) anchors.push_back(4 - (count - 1) + 2 * i);
    return anchors;
}

std::vector<engine::Vec2> Zhunbei::getPrizePos(int count) const {
    std::vector<engine::Vec2> positions;
    for (int anchor : getPrizeAnchors(count)) positions.push_back(prizeAnchors_[anchor]);
    return positions;
}

void Zhunbei::showPrizes() {
    const std::vector<int32_t>& rewards = stage_.rewardCardIds;
    if (rewards.size() > 5)
        engine::log("Zhunbei: stage %s lists %zu reward cards; the first 5 are shown",
                    stageName(stage_).c_str(), rewards.size());
    // The count is capped before the call because getPrizeAnchors() returns nothing above 5: seven
    // rewards would otherwise show no icon instead of five. Without rewards the list of positions
    // is empty and the loop does not run.
    const std::vector<engine::Vec2> positions =
        getPrizePos(static_cast<int>(std::min<size_t>(rewards.size(), 5)));
    for (size_t i = 0; i < positions.size(); ++i) {
        engine::ImageView* box =
            engine::ImageView::create("xiaofangge.png", engine::TextureSource::Frame);
        box->setPosition(positions[i]);
        engine::ImageView* backdrop =
            engine::ImageView::create("jiangliditu.png", engine::TextureSource::Frame);
        engine::ImageView* head = engine::ImageView::create(
            "card/head/" + std::to_string(tovaGetCardId(rewards[i])) + "_h.png");
        box->addChild(backdrop);
        // The head has z-order 1 to lie over the backdrop, and both are children of the box, so
        // only the box needs a position.
        box->addChild(head, 1);
        prizePanel_->addChild(box);
    }
}

bool Zhunbei::hasFightableMonster(const FbInfo& stage) {
    const TovaData* data = TovaData::getCData();
    // A monster counts only if the record found carries the id asked for, which tells a real entry
    // from the record returned for an unknown id. An id of 0 is passed over, and one match is
    // enough.
    for (int32_t id : stage.monsterIds)
        if (id != 0 && data->getOneMonsterInfoById(id).id == id) return true;
    return false;
}

// The editor lies over this layer as its child and works on the shared store, so nothing is handed
// over here; a saved deck comes back through refreshKazuCards().
void Zhunbei::kazuTouch(engine::Ref*) {
    if (KazubianchengNew* editor = KazubianchengNew::create())
        addChild(editor, KazubianchengNew::kZOrder);
}

void Zhunbei::fanhuiTouch(engine::Ref*) {
    removeFromParentAndCleanup(true);
}

void Zhunbei::jinruTouch(engine::Ref*) {
    // Without a monster the battle could never end: the stage is a content fault.
    if (!hasFightableMonster(stage_)) {
        const std::string name = stageName(stage_);
        engine::log(
            "Zhunbei: stage %s (mode %d) has no monster of the monster table (\"%s\"); no "
            "battle is started",
            name.c_str(), TovaData::getCData()->fbMode, stage_.monster);
        // The player sees the same stage name as the log, and the return keeps the friend choice
        // from opening.
        CustomPop::show(TovaData::getCData()->getTextByIdWithStrValue(kBadStageText, name).c_str(),
                        0);
        return;
    }
    navigator::open("Haoyouxuanze", this);
}

void Zhunbei::refreshKazuCards(engine::Ref*) {
    TovaData* data = TovaData::getCData();
    const BaseInfo* base = data->playerInfo->baseInfo;
    for (int i = 0; i < kDeckSize; ++i) {
        if (!slots_[i]) continue;
        // The slots are read by sequence number from the stored deck, so they show what the editor
        // saved. Without a base record -1 is looked up for each slot.
        const CardInfo card = data->getOneCardBySeq(base ? base->cardgroup[i] : -1);
        if (card.id == -1) {
            // A slot may still show the card it held before, so an emptied one is reset and given
            // the blank card picture, while init() can leave the layout's picture alone.
            slots_[i]->resetUI();
            slots_[i]->loadTextures("kapai_xiao.png", "kapai_xiao.png", "",
                                    engine::TextureSource::Frame);
        } else {
            showCard(slots_[i], card);
        }
    }
    showTotals();
}

void Zhunbei::receiveZhandoukaishiData(engine::Ref*) {
    // The older start answer: the battle goes over the map without a partner choice, and the
    // preparation takes no touch while it lies underneath.
    engine::Director::getInstance()->pushScene(Zhandou::scene());
    if (touchGroup()) touchGroup()->setTouchEnabled(false);
}

void Zhunbei::closeLayer(engine::Ref*) {
    removeFromParentAndCleanup(true);
}

// The overlay is lifted first, so it no longer covers this layer when the friend choice or the
// refusal appears.
void Zhunbei::guideStep11(engine::Ref*) {
    Xinshouyindao::lift(this, guide_);
    jinruTouch(enter_);
}

}  // namespace tova
