/*
 * Turns a tap on one of the draw offers into a request and lays the reveal over this screen when
 * the answer comes. Each list item's tag is its index into kOffers, so the order of items in the
 * layout must match that table. sendDraw writes the mode and kind to the store before the request
 * goes out. The constructor observes the single and the multiple answer, and openReveal handles
 * both the same way.
 */
#include "draw/ChoukaWai.h"

#include "data/TovaData.h"
#include "draw/ChoukaNei.h"
#include "guide/Xinshouyindao.h"
#include "net/TovaRequests.h"
#include "ui/Label.h"
#include "ui/ListView.h"

namespace tova {

namespace {
constexpr WidgetAt<engine::Label> kCoins{"img_zhong/Image_di/Lab_guanggao"};
constexpr WidgetAt<engine::ListView> kOfferList{"img_zhong/ListView_chouka"};
}  // namespace

void ChoukaWai::sendDraw(int multiMode, int kind) {
    TovaData* data = TovaData::getCData();
    data->drawMultiMode = multiMode;
    data->drawKind = kind;
    TovaRequests::send(multiMode == 1 ? TovaRequests::shiciChouka(kind)
                                      : TovaRequests::yiciChouka(kind));
}

const ScreenUses ChoukaWai::kUses = {
    "ChoukaWai",
    "choukawai/choukawai.csb",
    {
        kCoins,
        kOfferList,
    },
    {1020},
    {},
};

ChoukaWai* ChoukaWai::create() {
    return engine::createAutoreleased<ChoukaWai>();
}

ChoukaWai::~ChoukaWai() {
    // Puts the background music back after init switched to the draw music.
    TovaData::getCData()->playMusicBg();
}

ChoukaWai::ChoukaWai() : Screen(kUses) {
    observe("MSG_YICICHOUKA_312", &ChoukaWai::openReveal);
    observe("MSG_SHICICHOUKA_314", &ChoukaWai::openReveal);
    observe("MSG_XSYD_2", &ChoukaWai::guideDraw);
}

bool ChoukaWai::init() {
    if (!Screen::init() || !buildLayout()) return false;
    coins_ = bind(kCoins);
    coins_->setColor(engine::Color3B(255, 255, 255));
    const float width = layoutRoot() ? layoutRoot()->getSize().width : 0;
    coins_->setSize(engine::Size(width * 1.5f, coins_->getSize().height));
    offers_ = bind(kOfferList);
    int tag = 0;
    // Tags count up from 0 in list order: the third item gets 2, so choukaTouch reads kOffers[2] =
    // {0, 1}, a single draw of kind 1.
    for (engine::Widget* item : offers_->getItems()) {
        item->setTag(tag++);
        item->addTouchEventListener(this, &ChoukaWai::choukaTouch);
    }
    TovaData* data = TovaData::getCData();
    data->playMusicChouka();
    refreshCoins();

    // Item 3 stands for the offer {1, 1}, the same draw that guideDraw sends for guide step 2.
    engine::Widget* lastOffer = offers_->getItem(3);
    if (data->isXinshou && lastOffer) {
        Xinshouyindao::layOver(
            this, lastOffer,
            [this](engine::Ref* sender, engine::TouchEventType type) { choukaTouch(sender, type); },
            2);
    }
    return true;
}

void ChoukaWai::refreshCoins() {
    // Without base info the label shows 0.
    const BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo;
    coins_->setText(
        TovaData::getCData()->getTextByIdWithIntValue(1020, base ? base->friendcoin : 0));
}

void ChoukaWai::choukaTouch(engine::Ref* sender, engine::TouchEventType type) {
    auto* item = dynamic_cast<engine::Widget*>(sender);
    if (type != engine::TouchEventType::Ended || !item) return;
    const int tag = item->getTag();
    // Every item gets a tag, but one past the fourth has no entry in kOffers and is ignored.
    if (tag < 0 || tag > 3) return;
    sendDraw(kOffers[tag].multiMode, kOffers[tag].kind);
}

void ChoukaWai::openReveal(engine::Ref*) {
    refreshCoins();
    if (ChoukaNei* reveal = ChoukaNei::create()) addChild(reveal);
}

void ChoukaWai::guideDraw(engine::Ref*) {
    removeChildByTag(Xinshouyindao::kTag, true);
    sendDraw(1, 1);
}

}  // namespace tova
