/*
 * Shows the outcome of a battle, either a victory panel with the rewards or a defeat panel, each
 * with an OK button that leads out. On a win, init sends the request for the rewards and starts a
 * timer. The reply starts a chain of animations that ends in prizesShown, which opens the button;
 * the timeout goes there directly, and replied_ lets only the first of the two take effect. A
 * press then passes through quedingTouch and doConversationOver5, where a conversation or one more
 * screen may come before leaveBattle, and leaving_ keeps that way out from starting twice.
 */
#include "battle/Zhandoujieguo.h"

#include <cstdio>
#include <string>

#include "actions/Eases.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "battle/ChainSteps.h"
#include "battle/LeaveBattle.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "net/TovaRequests.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/SpriteFrameCache.h"
#include "story/ConversationLayer.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/Navigator.h"
#include "ui/TouchGroup.h"

namespace tova {

namespace {

const char* const kSheet = "zhandoujieguo/zhandoujieguo0.plist";
constexpr int kPanelZOrder = 20;
// Nine rewards and the gold icon fill the ten anchors; rewards past the ninth are in the bag
// but not shown.
constexpr size_t kMaxRewardIcons = Zhandoujieguo::kAnchorCount - 1;

// Appends to `ids` without clearing it. A null dictionary adds nothing, and an entry that is not
// an Integer is skipped, so fewer ids may come out than the list has entries.
void appendIds(engine::Dictionary* rewards, const char* key, std::vector<int32_t>& ids) {
    engine::Array* list = rewards ? rewards->get<engine::Array>(key) : nullptr;
    if (!list) return;  // a missing list counts as empty
    for (engine::Ref* item : *list)
        if (auto* number = dynamic_cast<engine::Integer*>(item)) ids.push_back(number->getValue());
}

constexpr WidgetAt<engine::ImageView> kImgJianglibg{"Img_jianglibg"};
constexpr WidgetAt<engine::Layout> kPanelPoint{"Img_jianglibg/Panel_point"};
// init rebuilds these ten paths from their numbers and relies on finding each in kUses, so a
// renamed or added point has to change here, in kUses and in that loop together.
constexpr WidgetAt<engine::Widget> kPoint1{"Img_jianglibg/Panel_point/Point_1"};
constexpr WidgetAt<engine::Widget> kPoint2{"Img_jianglibg/Panel_point/Point_2"};
constexpr WidgetAt<engine::Widget> kPoint3{"Img_jianglibg/Panel_point/Point_3"};
constexpr WidgetAt<engine::Widget> kPoint4{"Img_jianglibg/Panel_point/Point_4"};
constexpr WidgetAt<engine::Widget> kPoint5{"Img_jianglibg/Panel_point/Point_5"};
constexpr WidgetAt<engine::Widget> kPoint6{"Img_jianglibg/Panel_point/Point_6"};
constexpr WidgetAt<engine::Widget> kPoint7{"Img_jianglibg/Panel_point/Point_7"};
constexpr WidgetAt<engine::Widget> kPoint8{"Img_jianglibg/Panel_point/Point_8"};
constexpr WidgetAt<engine::Widget> kPoint9{"Img_jianglibg/Panel_point/Point_9"};
constexpr WidgetAt<engine::Widget> kPoint10{"Img_jianglibg/Panel_point/Point_10"};
constexpr WidgetAt<engine::Button> kBtnQueding{"Img_jianglibg/Btn_queding"};
constexpr int kTextOk = 1079;
constexpr WidgetAt<engine::ImageView> kImgGuanghui{"Img_jianglibg/Img_guanghui"};
constexpr WidgetAt<engine::ImageView> kImgShengli{"Img_jianglibg/Img_shengli"};
constexpr WidgetAt<engine::ImageView> kImgXing{"Img_jianglibg/img_xing"};
constexpr WidgetAt<engine::ImageView> kImgHuodedi{"Img_jianglibg/Img_huodedi"};
constexpr WidgetAt<engine::ImageView> kImgHuode{"Img_jianglibg/Img_huodedi/Img_huode"};
constexpr WidgetAt<engine::ImageView> kImgShibaibg{"Img_shibaibg"};
constexpr WidgetAt<engine::Layout> kImgShibaibgPanelPoint{"Img_shibaibg/Panel_point"};
constexpr WidgetAt<engine::Button> kImgShibaibgBtnQueding{"Img_shibaibg/Btn_queding"};
}  // namespace

const ScreenUses Zhandoujieguo::kUses = {
    "Zhandoujieguo",
    "zhandoujieguo/zhandoujieguo.csb",
    {
        kImgJianglibg,
        kPanelPoint,
        kPoint1,
        kPoint2,
        kPoint3,
        kPoint4,
        kPoint5,
        kPoint6,
        kPoint7,
        kPoint8,
        kPoint9,
        kPoint10,
        kBtnQueding,
        kImgGuanghui,
        kImgShengli,
        kImgXing,
        kImgHuodedi,
        kImgHuode,
        kImgShibaibg,
        kImgShibaibgPanelPoint,
        kImgShibaibgBtnQueding,
    },
    {kTextOk},
    {},
};

Zhandoujieguo* Zhandoujieguo::create() {
    return engine::createAutoreleased<Zhandoujieguo>();
}

// The frames of kSheet leave the shared cache with this layer, so code that outlives it can't
// count on finding them by name.
Zhandoujieguo::~Zhandoujieguo() {
    TovaData::getCData()->playMusicBg();
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
}

// Observing starts in the constructor, ahead of the request that init sends, so the reply can't
// arrive before its handler is in place.
Zhandoujieguo::Zhandoujieguo() : Screen(kUses) {
    observe("MSG_NEWZHANDOUSHENGLI_256", &Zhandoujieguo::receiveZhandoujieguoData);
    observe("conversation_over_timing_5", &Zhandoujieguo::doConversationOver5);
    observe("MSG_XSYD_17", &Zhandoujieguo::guideOk);
}

// Picks the panel by won() and sets the starting state of the entrance. A defeat needs no reply:
// its panel is shown at once and its button is not disabled here.
bool Zhandoujieguo::init() {
    if (!Screen::init()) return false;
    win_ = TovaData::getCData()->battleWin;

    if (!buildLayout()) return false;
    victory_ = bind(kImgJianglibg);
    prizePanel_ = bind(kPanelPoint);
    // Points count from 1 and anchors_ from 0: Point_1 fills anchors_[0], Point_10 fills
    // anchors_[9]. A point that is not found leaves its anchor as it was.
    for (int i = 1; i <= kAnchorCount; ++i) {
        const std::string path = "Img_jianglibg/Panel_point/Point_" + std::to_string(i);
        if (engine::Widget* point = lookUp(kUses.find(path)->path, WidgetKind::Widget))
            anchors_[static_cast<size_t>(i - 1)] = point->getPosition();
    }
    victoryOk_ = bind(kBtnQueding);
    glow_ = bind(kImgGuanghui);
    title_ = bind(kImgShengli);
    star_ = bind(kImgXing);
    lootBackdrop_ = bind(kImgHuodedi);
    lootTitle_ = bind(kImgHuode);
    defeat_ = bind(kImgShibaibg);
    bind(kImgShibaibgPanelPoint);
    defeatOk_ = bind(kImgShibaibgBtnQueding);
    for (engine::Button* ok : {victoryOk_, defeatOk_})
        if (ok) ok->setTitleText(text(kTextOk));
    for (engine::Button* ok : {victoryOk_, defeatOk_}) {
        if (!ok) continue;
        // Only the end of a touch counts; its beginning and moves are ignored.
        ok->addTouchEventListener([this](engine::Ref* sender, engine::TouchEventType type) {
            if (type == engine::TouchEventType::Ended) quedingTouch(sender);
        });
    }

    engine::ImageView* shown = won() ? victory_ : defeat_;
    engine::ImageView* hidden = won() ? defeat_ : victory_;
    if (shown) {
        shown->setVisible(true);
        shown->setZOrder(kPanelZOrder);
    }
    if (hidden) hidden->setVisible(false);
    // The victory button stays hidden and dead until prizesShown, so the player can't leave while
    // the reply or the reward animation is still under way.
    if (won()) {
        victoryOk_->setPositionX(0);
        victoryOk_->setTouchEnabled(false);
        victoryOk_->setVisible(false);
    }

    cardIds_.clear();
    propIds_.clear();
    matIds_.clear();
    if (won()) {
        TovaRequests::send(TovaRequests::zhandoujieguo());
        schedule([this](float dt) { replyTimedOut(dt); }, "reply_timeout", kReplyTimeout);
    }

    // Where the entrance starts from: the panel and star grow from nothing, the title shrinks from
    // four times its size, the rest fades in. These values must be set before playEntrance runs,
    // since its actions only name the end values.
    victory_->setScale(0);
    for (engine::ImageView* image : {glow_, lootBackdrop_, lootTitle_, title_})
        if (image) image->setOpacity(0);
    title_->setScale(4);
    star_->setScale(0);
    return true;
}

engine::Button* Zhandoujieguo::okButton() const {
    return won() ? victoryOk_ : defeatOk_;
}

// A second reply, or one that comes after the timeout, is dropped here; otherwise the icons would
// be added twice.
void Zhandoujieguo::receiveZhandoujieguoData(engine::Ref* object) {
    if (!won() || replied_) return;
    replied_ = true;
    unschedule("reply_timeout");
    auto* rewards = dynamic_cast<engine::Dictionary*>(object);
    appendIds(rewards, "cardIds", cardIds_);
    appendIds(rewards, "matIds", matIds_);
    appendIds(rewards, "propIds", propIds_);
    playEntrance();
}

// Unscheduling first makes the repeating timer fire once. Setting replied_ shuts out a late reply,
// and the panel has to be scaled up by hand because the entrance that would grow it is skipped.
void Zhandoujieguo::replyTimedOut(float /*dt*/) {
    unschedule("reply_timeout");
    if (replied_) return;
    // The win is the server's to record; without its answer the player may still leave rather
    // than wait on an empty screen.
    engine::log("Zhandoujieguo: no answer to the battle result; the player may leave");
    replied_ = true;
    victory_->setScale(1);
    prizesShown();
}

void Zhandoujieguo::playEntrance() {
    if (isStandIn(victory_)) {  // it runs no action: on at once
        playPrizeAni();
        return;
    }
    victory_->runAction(engine::Sequence::create(
        engine::EaseBackInOut::create(engine::ScaleTo::create(0.5f, 1)), call([this] {
            title_->runAction(engine::Spawn::create(engine::ScaleTo::create(0.7f, 1),
                                                    engine::FadeIn::create(0.4f)));
            auto afterStar = [this] {
                glow_->setPositionY(glow_->getPositionY() + 30);
                const float scale = glow_->getScale();
                glow_->runAction(
                    engine::Sequence::create(engine::FadeIn::create(0.7f),
                                             engine::RepeatForever::create(engine::Sequence::create(
                                                 engine::ScaleTo::create(1.5f, scale * 1.2f),
                                                 engine::ScaleTo::create(1.5f, scale)))));
                lootTitle_->runAction(engine::FadeIn::create(0.5f));
                if (!isStandIn(lootBackdrop_))  // a stand-in runs no action
                    lootBackdrop_->runAction(engine::Sequence::create(
                        engine::FadeIn::create(0.5f), call([this] { playPrizeAni(); })));
                else
                    playPrizeAni();
            };
            if (!isStandIn(star_))
                star_->runAction(engine::Sequence::create(
                    engine::EaseBackOut::create(engine::ScaleTo::create(0.6f, 1)),
                    call(afterStar)));
            else
                afterStar();
        })));
}

// Gathers the pictures in the order cards, materials, props, gold, and pops them in one after
// another on the anchors of the same index.
void Zhandoujieguo::playPrizeAni() {
    std::vector<std::string> pictures;
    char name[48];
    for (int32_t id : cardIds_) {
        std::snprintf(name, sizeof name, "card/head/%d_h.png", tovaGetCardId(id));
        pictures.emplace_back(name);
    }
    for (int32_t id : matIds_) {
        std::snprintf(name, sizeof name, "material/%d.png", id);
        pictures.emplace_back(name);
    }
    for (int32_t id : propIds_) {
        // Only the last two digits of a prop id choose the picture, without a leading zero: 3012
        // gives "prop/item12", 3005 gives "prop/item5".
        std::snprintf(name, sizeof name, "prop/item%d", id % 100);
        pictures.emplace_back(name);
    }
    // Cutting before the gold is added keeps k within the ten anchors. With 4 cards, 3 materials
    // and 5 props, the 12 pictures become 9: the last 3 props go, and gold takes the tenth place.
    if (pictures.size() > kMaxRewardIcons) {
        engine::log("Zhandoujieguo: %zu rewards, the first %zu are shown", pictures.size(),
                    kMaxRewardIcons);
        pictures.resize(kMaxRewardIcons);
    }
    // Gold is added even when there are no rewards, so the list is never empty and there is a last
    // icon to call prizesShown.
    pictures.emplace_back("icons/gold.png");

    for (size_t k = 0; k < pictures.size(); ++k) {
        engine::ImageView* icon = engine::ImageView::create(pictures[k]);
        icon->setPosition(anchors_[k]);
        icon->setOpacity(0);
        icon->setScale(5);
        if (!isStandIn(prizePanel_))
            prizePanel_->addChild(icon);
        else
            addChild(icon);
        icons_.push_back(icon);
        engine::FiniteTimeAction* popIn = engine::EaseIn::create(
            engine::Spawn::create(engine::FadeIn::create(0.5f), engine::ScaleTo::create(0.5f, 1)),
            1.5f);
        // Icons start 0.4 s apart and take 0.5 s each. With three rewards the gold is k = 3: it
        // waits 1.2 s and the button opens at 1.7 s.
        engine::DelayTime* delay = wait(0.4f * static_cast<float>(k));
        if (k + 1 == pictures.size())
            icon->runAction(
                engine::Sequence::create(delay, popIn, call([this] { prizesShown(); })));
        else
            icon->runAction(engine::Sequence::create(delay, popIn));
    }
}

// Reached from the last icon or from the timeout. The tag check keeps a second guide overlay from
// being laid over the first.
void Zhandoujieguo::prizesShown() {
    victoryOk_->setVisible(true);
    victoryOk_->setTouchEnabled(true);
    if (TovaData::getCData()->isXinshou && !getChildByTag(Xinshouyindao::kTag)) {
        Xinshouyindao::layOver(
            this, victoryOk_,
            [this](engine::Ref* s, engine::TouchEventType t) {
                if (t == engine::TouchEventType::Ended) quedingTouch(s);
            },
            17);
    }
}

// The button, the guide overlay and guideOk all end up here, so leaving_ lets just the first
// through. When no conversation opens, the next step is called directly; otherwise it waits for
// the notification named here, which must match the one observed in the constructor.
void Zhandoujieguo::quedingTouch(engine::Ref* /*sender*/) {
    if (leaving_) return;
    leaving_ = true;
    if (!ConversationLayer::openForStage(this, 5, "conversation_over_timing_5"))
        doConversationOver5();
}

// A partner with an fid other than -1 who is not yet a friend leads to "Jiahaoyou" instead of out
// of the battle. It opens as a child one step above the panels, so this layer has to stay alive
// beneath it, with its own layout hidden and its touches off.
void Zhandoujieguo::doConversationOver5(engine::Ref* /*object*/) {
    TovaData* data = TovaData::getCData();
    const FriendInfo& partner = data->playerInfo->battleFriend;
    if (partner.fid != -1 && partner.isFriend == 0) {
        if (engine::Widget* root = layoutRoot()) root->setVisible(false);
        if (touchGroup()) touchGroup()->setTouchEnabled(false);
        navigator::open("Jiahaoyou", this, kPanelZOrder + 1);
        return;
    }
    leaveBattle(this);
}

// Acts as a press of the OK button on the shown panel. If the button was already pressed, leaving_
// stops a second exit, but the overlay is still removed and the notification still posted.
void Zhandoujieguo::guideOk(engine::Ref* /*object*/) {
    removeChildByTag(Xinshouyindao::kTag);
    quedingTouch(okButton());
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_18",
                                                                engine::Integer::create(18));
}

}  // namespace tova
