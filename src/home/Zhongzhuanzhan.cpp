/*
 * Shows the player's stored transit items as tappable rows and collects them one at a time or
 * together. The constructor registers for the collection notification, and init builds the layout,
 * binds the widgets and fills the list from the vector in the data store. A tap notes what was
 * asked for in the charge fields and sends the ids; nothing is removed until the notification
 * arrives. showChargeResult then reads those fields, fades the collected rows, drops their items
 * from the store and shows the summary text. Rows stay in the list widget after they fade, so row
 * numbers and vector positions drift apart.
 */
#include "home/Zhongzhuanzhan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Value.h"
#include "data/TovaData.h"
#include "net/TovaRequests.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ListView.h"

namespace tova {

namespace {

// In seconds, shared by the fade and by the slide that follows it.
const float kFade = 0.2f;
const float kRowHeight = 96.0f;

// The 200 is plain text; the count is not compared with it here. A 20-digit count needs 28 bytes
// with the terminator, so the buffer holds it.
std::string countText(size_t count) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu / 200 ", static_cast<unsigned long>(count));
    return text;
}

// Points into the data store itself, so erasing through it changes the player's record. Null while
// there is no player, which the callers check.
std::vector<TransitInfo>* items() {
    PlayerInfo* player = TovaData::getCData()->playerInfo;
    return player ? &player->transits : nullptr;
}

// The anchor at the left edge makes position.x the start of the text, so name and description line
// up however long they are.
engine::Label* rowLabel(const std::string& text, const engine::Vec2& position, int z,
                        engine::Widget* row) {
    engine::Label* label = engine::Label::create();
    label->setText(text);
    label->setFontSize(20);
    label->setAnchorPoint(engine::Vec2(0, 0.5f));
    label->setTextHorizontalAlignment(engine::TextHAlignment::Left);
    label->setTextVerticalAlignment(engine::TextVAlignment::Center);
    label->setPosition(position);
    row->addChild(label, z);
    return label;
}

constexpr WidgetAt<engine::Button> kButtonFanhui{"Image_bg/Button_fanhui"};
constexpr WidgetAt<engine::Button> kButtonOnekey{"Image_bg/Button_onekey"};
constexpr WidgetAt<engine::ListView> kListViewPrize{"Image_bg/ListView_prize"};
constexpr WidgetAt<engine::Label> kLabelNum{"Image_bg/Image_heidi/Label_num"};
}  // namespace

const ScreenUses Zhongzhuanzhan::kUses = {
    "Zhongzhuanzhan",
    "zhongzhuanzhan/zhongzhuanzhan.csb",
    {
        kButtonFanhui,
        kButtonOnekey,
        kListViewPrize,
        kLabelNum,
    },
    {},
    {},
};

Zhongzhuanzhan* Zhongzhuanzhan::create() {
    return engine::createAutoreleased<Zhongzhuanzhan>();
}

// The name has to equal the one the answer table holds for command 402, or the result never
// reaches this screen.
Zhongzhuanzhan::Zhongzhuanzhan() : Screen(kUses) {
    observe("MSG_CHARGETRANSIT_402", &Zhongzhuanzhan::showChargeResult);
}

Zhongzhuanzhan::~Zhongzhuanzhan() = default;

bool Zhongzhuanzhan::init() {
    if (!Screen::init()) return false;
    if (!buildLayout()) return false;
    addBackdrop("mohubeijing/mohubeijing.csb");
    onTouchEnded(kButtonFanhui, &Zhongzhuanzhan::fanhuiTouch);
    onTouchEnded(kButtonOnekey, &Zhongzhuanzhan::oneKeyTouch);
    list_ = bind(kListViewPrize);
    count_ = bind(kLabelNum);
    // Set here because initPrizeListView returns early on an empty list without touching the
    // label.
    count_->setText(countText(0));
    initPrizeListView();
    return true;
}

void Zhongzhuanzhan::initPrizeListView() {
    list_->removeAllItems();
    const std::vector<TransitInfo>* transits = items();
    if (!transits || transits->empty()) return;
    count_->setText(countText(transits->size()));
    for (size_t i = 0; i < transits->size(); ++i) {
        const TransitInfo& item = (*transits)[i];
        engine::Button* row = engine::Button::create();
        row->loadTextures("banner.png", "banner.png", "", engine::TextureSource::Frame);
        // The tag and the name carry what touchEvent needs later: the item id to send and the
        // row's index in the list widget.
        row->setTag(item.id);
        row->setName(std::to_string(i));
        row->setTouchEnabled(true);
        row->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        row->addTouchEventListener(this, &Zhongzhuanzhan::touchEvent);
        // Without its banner picture a row keeps a size to tap: the list's width.
        if (row->getContentSize().width <= 0 || row->getContentSize().height <= 0)
            row->setSize(engine::Size(list_->getContentSize().width, kRowHeight));
        const engine::Size size = row->getContentSize();
        engine::ImageView* icon = engine::ImageView::create();
        icon->loadTexture("money.png", engine::TextureSource::Frame);
        // Offsets are fractions of the row's size: a row of 600 by 96 puts the icon at x -180 and
        // the texts at x -60, 14.4 above and below the middle.
        icon->setPosition(engine::Vec2(-0.3f * size.width, 0));
        row->addChild(icon, 1);
        const float x = -0.1f * size.width;
        rowLabel(item.name, engine::Vec2(x, 0.15f * size.height), 2, row);
        rowLabel(item.desc, engine::Vec2(x, -0.15f * size.height), 3, row);
        list_->pushBackCustomItem(row);
    }
}

void Zhongzhuanzhan::refreshLabNum() {
    const std::vector<TransitInfo>* transits = items();
    count_->setText(countText(transits ? transits->size() : 0));
}

void Zhongzhuanzhan::touchEvent(engine::Ref* sender, engine::TouchEventType type) {
    auto* row = dynamic_cast<engine::Widget*>(sender);
    if (type != engine::TouchEventType::Ended || !row) return;
    // Noted before sending, since showChargeResult learns from these three fields which row and
    // item the answer concerns.
    chargeMode_ = 1;
    chargeId_ = row->getTag();
    chargeRow_ = std::atoi(row->getName().c_str());
    sendChargeTransitMsgData(std::to_string(chargeId_));
}

// Ids 7, 12 and 30 give "7,12,30"; an empty list gives an empty text, which oneKeyTouch avoids
// sending by returning first.
std::string Zhongzhuanzhan::joinedIds(const std::vector<TransitInfo>& transits) {
    std::string ids;
    for (const TransitInfo& item : transits) {
        if (!ids.empty()) ids += ",";
        ids += std::to_string(item.id);
    }
    return ids;
}

void Zhongzhuanzhan::oneKeyTouch(engine::Ref*) {
    const std::vector<TransitInfo>* transits = items();
    if (!transits || transits->empty()) return;
    chargeMode_ = 2;
    sendChargeTransitMsgData(joinedIds(*transits));
}

void Zhongzhuanzhan::sendChargeTransitMsgData(const std::string& ids) {
    TovaRequests::send(TovaRequests::chargeTransit(ids));
}

// The answer handler has already credited the rewards; what is left here is to take the collected
// items out of the store and off the screen.
void Zhongzhuanzhan::showChargeResult(engine::Ref* object) {
    std::vector<TransitInfo>* transits = items();
    if (chargeMode_ == 1 && transits) {
        engine::Widget* row =
            list_ && chargeRow_ >= 0 ? list_->getItem(static_cast<size_t>(chargeRow_)) : nullptr;
        if (row) {
            row->setTouchEnabled(false);  // collected: a second tap would ask again
            for (engine::Node* child : row->getChildren())
                child->runAction(engine::FadeOut::create(kFade));
            // The rows below start to move only once this one has faded, because the callback is
            // the last step of the sequence.
            row->runAction(engine::Sequence::create(
                engine::FadeOut::create(kFade),
                engine::CallFunc::create([this] { btnFadeOutCallBack(); })));
        }
        // Erased by id, not by chargeRow_: after item 7 of 7, 12, 30 is collected, item 30 is at
        // vector index 1 while its row is still number 2.
        const int id = chargeId_;
        transits->erase(std::remove_if(transits->begin(), transits->end(),
                                       [id](const TransitInfo& item) { return item.id == id; }),
                        transits->end());
    } else if (chargeMode_ == 2 && transits) {
        for (engine::Widget* row : list_->getItems()) {
            if (!row->isVisible()) continue;
            row->setTouchEnabled(false);
            row->runAction(engine::FadeOut::create(kFade));
            for (engine::Node* child : row->getChildren())
                child->runAction(engine::FadeOut::create(kFade));
        }
        transits->clear();
    }
    // After the erasing, so that the label shows what remains.
    refreshLabNum();
    auto* summary = dynamic_cast<engine::String*>(object);
    CustomPop::show(summary ? summary->getCString() : "", 0);
}

// Moves each row after the collected one up by its own height: a row at y 100 that is 96 high ends
// at 196. The rows keep their indices, so the names given at creation stay valid.
void Zhongzhuanzhan::btnFadeOutCallBack() {
    const std::vector<engine::Widget*>& rows = list_->getItems();
    for (size_t i = static_cast<size_t>(chargeRow_) + 1; i < rows.size(); ++i) {
        engine::Widget* row = rows[i];
        const engine::Vec2 at = row->getPosition();
        row->runAction(
            engine::MoveTo::create(kFade, engine::Vec2(at.x, at.y + row->getContentSize().height)));
    }
}

void Zhongzhuanzhan::fanhuiTouch(engine::Ref*) {
    removeFromParentAndCleanup(true);
}

}  // namespace tova
