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

void appendIds(engine::Dictionary* rewards, const char* key, std::vector<int32_t>& ids) {
    engine::Array* list = rewards ? rewards->get<engine::Array>(key) : nullptr;
    if (!list) return;  // a missing list counts as empty
    for (engine::Ref* item : *list)
        if (auto* number = dynamic_cast<engine::Integer*>(item)) ids.push_back(number->getValue());
}

}  // namespace

const ScreenUses Zhandoujieguo::kUses = {
    "Zhandoujieguo",
    "zhandoujieguo/zhandoujieguo.csb",
    {
        {"Img_jianglibg", WidgetKind::ImageView},
        {"Img_jianglibg/Panel_point", WidgetKind::Layout},
        {"Img_jianglibg/Panel_point/Point_1", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_2", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_3", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_4", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_5", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_6", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_7", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_8", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_9", WidgetKind::Widget},
        {"Img_jianglibg/Panel_point/Point_10", WidgetKind::Widget},
        {"Img_jianglibg/Btn_queding", WidgetKind::Button},
        {"Img_jianglibg/Img_guanghui", WidgetKind::ImageView},
        {"Img_jianglibg/Img_shengli", WidgetKind::ImageView},
        {"Img_jianglibg/img_xing", WidgetKind::ImageView},
        {"Img_jianglibg/Img_huodedi", WidgetKind::ImageView},
        {"Img_jianglibg/Img_huodedi/Img_huode", WidgetKind::ImageView},
        {"Img_shibaibg", WidgetKind::ImageView},
        {"Img_shibaibg/Panel_point", WidgetKind::Layout},
        {"Img_shibaibg/Btn_queding", WidgetKind::Button},
    },
    {},
    {},
};

Zhandoujieguo* Zhandoujieguo::create() {
    return engine::createAutoreleased<Zhandoujieguo>();
}

Zhandoujieguo::~Zhandoujieguo() {
    TovaData::getCData()->playMusicBg();
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
}

bool Zhandoujieguo::init() {
    if (!Screen::init()) return false;
    observe("MSG_NEWZHANDOUSHENGLI_256", &Zhandoujieguo::receiveZhandoujieguoData);
    observe("conversation_over_timing_5", &Zhandoujieguo::doConversationOver5);
    observe("MSG_XSYD_17", &Zhandoujieguo::guideOk);
    win_ = TovaData::getCData()->battleWin;

    if (!buildLayout()) return false;
    victory_ = bind<engine::ImageView>("Img_jianglibg");
    prizePanel_ = bind<engine::Layout>("Img_jianglibg/Panel_point");
    for (int i = 1; i <= kAnchorCount; ++i) {
        const std::string path = "Img_jianglibg/Panel_point/Point_" + std::to_string(i);
        if (engine::Widget* point = lookUp(kUses.find(path)->path, WidgetKind::Widget))
            anchors_[static_cast<size_t>(i - 1)] = point->getPosition();
    }
    victoryOk_ = bind<engine::Button>("Img_jianglibg/Btn_queding");
    glow_ = bind<engine::ImageView>("Img_jianglibg/Img_guanghui");
    title_ = bind<engine::ImageView>("Img_jianglibg/Img_shengli");
    star_ = bind<engine::ImageView>("Img_jianglibg/img_xing");
    lootBackdrop_ = bind<engine::ImageView>("Img_jianglibg/Img_huodedi");
    lootTitle_ = bind<engine::ImageView>("Img_jianglibg/Img_huodedi/Img_huode");
    defeat_ = bind<engine::ImageView>("Img_shibaibg");
    bind<engine::Layout>("Img_shibaibg/Panel_point");
    defeatOk_ = bind<engine::Button>("Img_shibaibg/Btn_queding");
    for (engine::Button* ok : {victoryOk_, defeatOk_}) {
        if (!ok) continue;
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
    if (won() && victoryOk_) {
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

    if (victory_) victory_->setScale(0);
    for (engine::ImageView* image : {glow_, lootBackdrop_, lootTitle_, title_})
        if (image) image->setOpacity(0);
    if (title_) title_->setScale(4);
    if (star_) star_->setScale(0);
    return true;
}

engine::Button* Zhandoujieguo::okButton() const {
    return won() ? victoryOk_ : defeatOk_;
}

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

void Zhandoujieguo::replyTimedOut(float /*dt*/) {
    unschedule("reply_timeout");
    if (replied_) return;
    // The win is the server's to record; without its answer the player may still leave rather
    // than wait on an empty screen.
    engine::log("Zhandoujieguo: no answer to the battle result; the player may leave");
    replied_ = true;
    if (victory_) victory_->setScale(1);
    prizesShown();
}

void Zhandoujieguo::playEntrance() {
    if (!victory_) {
        playPrizeAni();
        return;
    }
    victory_->runAction(engine::Sequence::create(
        engine::EaseBackInOut::create(engine::ScaleTo::create(0.5f, 1)), call([this] {
            if (title_)
                title_->runAction(engine::Spawn::create(engine::ScaleTo::create(0.7f, 1),
                                                        engine::FadeIn::create(0.4f)));
            auto afterStar = [this] {
                if (glow_) {
                    glow_->setPositionY(glow_->getPositionY() + 30);
                    const float scale = glow_->getScale();
                    glow_->runAction(engine::Sequence::create(
                        engine::FadeIn::create(0.7f),
                        engine::RepeatForever::create(
                            engine::Sequence::create(engine::ScaleTo::create(1.5f, scale * 1.2f),
                                                     engine::ScaleTo::create(1.5f, scale)))));
                }
                if (lootTitle_) lootTitle_->runAction(engine::FadeIn::create(0.5f));
                if (lootBackdrop_)
                    lootBackdrop_->runAction(engine::Sequence::create(
                        engine::FadeIn::create(0.5f), call([this] { playPrizeAni(); })));
                else
                    playPrizeAni();
            };
            if (star_)
                star_->runAction(engine::Sequence::create(
                    engine::EaseBackOut::create(engine::ScaleTo::create(0.6f, 1)),
                    call(afterStar)));
            else
                afterStar();
        })));
}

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
        std::snprintf(name, sizeof name, "prop/item%d", id % 100);
        pictures.emplace_back(name);
    }
    if (pictures.size() > kMaxRewardIcons) {
        engine::log("Zhandoujieguo: %zu rewards, the first %zu are shown", pictures.size(),
                    kMaxRewardIcons);
        pictures.resize(kMaxRewardIcons);
    }
    pictures.emplace_back("icons/gold.png");

    for (size_t k = 0; k < pictures.size(); ++k) {
        engine::ImageView* icon = engine::ImageView::create(pictures[k]);
        icon->setPosition(anchors_[k]);
        icon->setOpacity(0);
        icon->setScale(5);
        if (prizePanel_)
            prizePanel_->addChild(icon);
        else
            addChild(icon);
        icons_.push_back(icon);
        engine::FiniteTimeAction* popIn = engine::EaseIn::create(
            engine::Spawn::create(engine::FadeIn::create(0.5f), engine::ScaleTo::create(0.5f, 1)),
            1.5f);
        engine::DelayTime* delay = wait(0.4f * static_cast<float>(k));
        if (k + 1 == pictures.size())
            icon->runAction(
                engine::Sequence::create(delay, popIn, call([this] { prizesShown(); })));
        else
            icon->runAction(engine::Sequence::create(delay, popIn));
    }
}

void Zhandoujieguo::prizesShown() {
    if (victoryOk_) {
        victoryOk_->setVisible(true);
        victoryOk_->setTouchEnabled(true);
    }
    if (TovaData::getCData()->isXinshou && victoryOk_ && !getChildByTag(Xinshouyindao::kTag)) {
        Xinshouyindao::layOver(
            this, victoryOk_,
            [this](engine::Ref* s, engine::TouchEventType t) {
                if (t == engine::TouchEventType::Ended) quedingTouch(s);
            },
            17);
    }
}

void Zhandoujieguo::quedingTouch(engine::Ref* /*sender*/) {
    if (leaving_) return;
    leaving_ = true;
    if (!ConversationLayer::openForStage(this, 5, "conversation_over_timing_5"))
        doConversationOver5();
}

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

void Zhandoujieguo::guideOk(engine::Ref* /*object*/) {
    removeChildByTag(Xinshouyindao::kTag);
    quedingTouch(okButton());
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_18",
                                                                engine::Integer::create(18));
}

}  // namespace tova
