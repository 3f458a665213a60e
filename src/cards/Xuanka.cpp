#include "cards/Xuanka.h"

#include <algorithm>
#include <string>

#include "base/Value.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutReader.h"
#include "ui/ScrollView.h"
#include "ui/TouchGroup.h"

namespace tova {

namespace {

constexpr WidgetAt<engine::Button> kAll{"img_zhong/image_tou/Btn_all"};
constexpr WidgetAt<engine::Button> kDan{"img_zhong/image_tou/Btn_dan"};
constexpr WidgetAt<engine::ImageView> kDanGroup{"img_zhong/image_tou/Btn_dan/Image_group"};
constexpr WidgetAt<engine::Button> kConfirm{"img_zhong/panel_zhong/btn_queding"};
constexpr WidgetAt<engine::ImageView> kTitle{"img_zhong/panel_zhong/img_shang/img_shuoming"};
constexpr WidgetAt<engine::ImageView> kCount{"img_zhong/panel_zhong/img_xia"};
constexpr WidgetAt<engine::Label> kChosen{"img_zhong/panel_zhong/img_xia/lab_xuanzeshu"};
constexpr WidgetAt<engine::Label> kCost{"img_zhong/panel_zhong/img_xia/lab_cost"};
constexpr WidgetAt<engine::ScrollView> kScroll{"img_zhong/panel_zhong/ScrollView_card"};
constexpr WidgetAt<engine::Button> kBack{"img_zhong/img_fanhui/Btn_fanhui"};
// Both the materials picker's capacity and the base of the chosen count, which is kMaxMaterials -
// capacity_. That count is right for a picker that starts at ten; the others hide the panel
// showing it.
constexpr int kMaxMaterials = 10;
// Six rows of the five-column grid, used to size the scroll area.
constexpr int kCardsPerScreen = 30;
constexpr float kHeadCardSize = 100;

// Returns copies in bag order, so later changes to the bag do not reach an open picker. The filter
// is a plain function pointer: a lambda passed here cannot capture and gets the store as an
// argument instead. The player info must already be loaded, as it is used without a check.
std::vector<CardInfo> bagWhere(bool (*keep)(const CardInfo&, const TovaData&)) {
    const TovaData* data = TovaData::getCData();
    std::vector<CardInfo> kept;
    for (const CardInfo& card : data->playerInfo->cards)
        if (keep(card, *data)) kept.push_back(card);
    return kept;
}

}  // namespace

const ScreenUses Xuanka::kUses = {
    "Xuanka",
    "kapaixuanze/kapaixuanze.csb",
    {
        kAll,
        kDan,
        kDanGroup,
        kConfirm,
        kTitle,
        kCount,
        kChosen,
        kCost,
        kScroll,
        kBack,
    },
    {},
    {},
};

Xuanka::Xuanka(std::vector<CardInfo> candidates, int capacity)
    : Screen(kUses), candidates_(std::move(candidates)), capacity_(capacity) {}

// Gives back the references taken in initCardList. A button filtered out of the current group has
// no parent, so this reference is what kept it alive.
Xuanka::~Xuanka() {
    for (TovaCardBtn* button : buttons_) button->release();
}

bool Xuanka::init() {
    if (!Screen::init() || !buildLayout()) return false;
    if (layoutRoot()) layoutRoot()->setZOrder(2);
    // The blurred backdrop under the picker; it holds nothing the picker looks up.
    if (engine::Widget* backdrop =
            engine::LayoutReader::getInstance()->widgetFromFile("mohubeijing/mohubeijing.csb")) {
        backdrop->setZOrder(1);
        touchGroup()->addWidget(backdrop);
    }
    all_ = bind(kAll);
    dan_ = bind(kDan);
    danGroup_ = bind(kDanGroup);
    confirm_ = bind(kConfirm);
    title_ = bind(kTitle);
    countPanel_ = bind(kCount);
    chosen_ = bind(kChosen);
    cost_ = bind(kCost);
    scroll_ = bind(kScroll);
    if (engine::Button* back = bind(kBack)) back->addTouchEventListener(this, &Xuanka::fanhuiTouch);
    all_->addTouchEventListener(this, &Xuanka::allTouch);
    dan_->addTouchEventListener(this, &Xuanka::danTouch);

    chosen_->setText(std::to_string(kMaxMaterials - capacity_));
    cost_->setText("-");
    initCardList();
    showGroup(kAllGroups);
    return true;
}

void Xuanka::initCardList() {
    for (size_t i = 0; i < candidates_.size(); ++i) {
        const CardInfo& card = candidates_[i];
        TovaCardBtn* button = TovaCardBtn::create();
        button->initHeadUI(card);
        engine::ImageView* mark =
            engine::ImageView::create("xuanzhong.png", engine::TextureSource::Frame);
        mark->setName("img_selected");
        mark->setVisible(false);
        mark->setPosition(-24, 24);
        button->addChild(mark, 10);
        button->setTag(card.group);
        button->setName(std::to_string(card.seq));
        button->setTouchEnabled(true);
        button->addTouchEventListener(this, &Xuanka::touchEvent);
        // Without its frame's picture a head card has no size of its own: it keeps the size of
        // the drawn head card, so that the grid and its touches stay as on a device.
        if (button->getContentSize().height <= 0)
            button->setSize(engine::Size(kHeadCardSize, kHeadCardSize));
        button->retain();
        buttons_.push_back(button);
    }
    layOutGrid();
}

void Xuanka::layOutGrid() {
    // Five columns, rows 1.3 card heights apart, the first card's centre 55 below the top. The
    // area is a screen for every 30 cards, and at least as tall as the rows need, so that the
    // last row can be scrolled to whatever the card's size.
    const float h = buttons_.empty() ? kHeadCardSize : buttons_.front()->getContentSize().height;
    const size_t rows = (buttons_.size() + 4) / 5;
    const engine::Size view = scroll_->getSize();
    const float screens =
        static_cast<float>(candidates_.size() / kCardsPerScreen + 1) * view.height;
    const float needed =
        rows == 0 ? 0 : 55 + 1.3f * h * static_cast<float>(rows - 1) + std::max(55.0f, h / 2 + 5);
    const float inner = std::max(screens, needed);
    scroll_->setInnerContainerSize(engine::Size(view.width, inner));
    x0_ = scroll_->getPosition().x + 20;
    y0_ = inner - 55;
    positions_.clear();
    for (size_t i = 0; i < buttons_.size(); ++i)
        positions_.emplace_back(x0_ + 1.3f * h * static_cast<float>(i % 5),
                                y0_ - 1.3f * h * static_cast<float>(i / 5));
}

// Having a parent is what counts as shown, since showGroup detaches the buttons it leaves out.
std::vector<TovaCardBtn*> Xuanka::shownButtons() const {
    std::vector<TovaCardBtn*> shown;
    for (TovaCardBtn* button : buttons_)
        if (button->getParent()) shown.push_back(button);
    return shown;
}

void Xuanka::showGroup(int group) {
    for (TovaCardBtn* button : buttons_)
        if (button->getParent()) button->removeFromParentAndCleanup(false);
    size_t place = 0;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (group != kAllGroups && buttons_[i]->getTag() != group) continue;
        buttons_[i]->setPosition(positions_[group == kAllGroups ? i : place++]);
        scroll_->addChild(buttons_[i]);
    }
    if (group == kAllGroups) {
        loadFrames(all_, "fenye1.png", "", "fenye2.png");
        loadFrames(dan_, "fenye2.png", "", "fenye2.png");
        danGroup_->loadTexture("group_1.png", engine::TextureSource::Frame);
    } else {
        loadFrames(all_, "fenye2.png", "", "fenye2.png");
        loadFrames(dan_, "fenye3.png", "", "fenye1.png");
        danGroup_->loadTexture("group_" + std::to_string(group) + ".png",
                               engine::TextureSource::Frame);
    }
}

void Xuanka::allTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) showGroup(kAllGroups);
}

// Steps through the groups one touch at a time, starting at 1: 1, 2, 3, 4, 5, 6, 0 and then 1
// again. Showing all groups does not touch nextGroup_, so the round goes on from where it stopped.
void Xuanka::danTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    showGroup(nextGroup_);
    nextGroup_ = nextGroup_ == 6 ? 0 : nextGroup_ + 1;
}

// A null button, or one without a mark child, counts as unmarked.
bool Xuanka::isMarked(const engine::Widget* button) {
    const engine::Widget* mark = button ? button->getChildByName("img_selected") : nullptr;
    return mark && mark->isVisible();
}

// The one place where a mark and capacity_ change, so that they stay in step. Touches, the earlier
// choice and the guide all come through here.
void Xuanka::toggle(TovaCardBtn* button) {
    engine::Widget* mark = button->getChildByName("img_selected");
    if (!mark) return;
    const bool marking = !mark->isVisible();
    if (marking && capacity_ <= 0) return;  // a greyed card cannot be reached, nor marked
    mark->setVisible(marking);
    // Marking uses up a place and unmarking returns it: with a capacity of 10, three marks leave 7
    // and the label shows 3.
    capacity_ += marking ? -1 : 1;
    updateSelectedCardInfo();
}

void Xuanka::touchEvent(engine::Ref* sender, engine::TouchEventType type) {
    auto* button = dynamic_cast<TovaCardBtn*>(sender);
    if (type == engine::TouchEventType::Ended && button) toggle(button);
}

void Xuanka::updateSelectedCardInfo() {
    if (countPanel_->isVisible()) {
        chosen_->setText(std::to_string(kMaxMaterials - capacity_));
        cost_->setText("-");
    }
    const bool full = capacity_ == 0;
    for (TovaCardBtn* button : buttons_) {
        if (isMarked(button)) continue;
        button->setTouchEnabled(!full);
        const uint8_t shade = full ? 166 : 255;
        TovaData::changeWidgetColor(button, shade, shade, shade);
    }
}

// The button at i belongs to the candidate at i. With count 3 and cards 12 and 40 marked, the
// result is 12, 40, -1. The size is always `count`, so callers may index it even when nothing is
// marked.
std::vector<int> Xuanka::markedSeqs(size_t count) const {
    std::vector<int> seqs(count, -1);
    size_t next = 0;
    for (size_t i = 0; i < buttons_.size() && next < count; ++i)
        if (isMarked(buttons_[i])) seqs[next++] = candidates_[i].seq;
    return seqs;
}

void Xuanka::refreshCommon(const char* title, bool showCount, int preselectedSeq, int guideStep,
                           const char* guideNotification) {
    title_->loadTexture(title, engine::TextureSource::Frame);
    countPanel_->setVisible(showCount);
    confirm_->addTouchEventListener(this, &Xuanka::quedingTouch);
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (preselectedSeq != -1 && candidates_[i].seq == preselectedSeq) toggle(buttons_[i]);
    if (guideStep && TovaData::getCData()->isXinshou && !buttons_.empty()) {
        guideStep_ = guideStep;
        observe(guideNotification, &Xuanka::guideSelectFirst);
        observe("MSG_XSYD_" + std::to_string(guideStep + 1), &Xuanka::guideConfirm);
        addGuide(buttons_.front(), guideStep);
    }
}

// The previous overlay is removed first, so one lies on the picker at a time. Touches passed on by
// the overlay go to touchEvent, which ignores a sender that is not a card button.
void Xuanka::addGuide(engine::Widget* target, int step) {
    removeChildByTag(Xinshouyindao::kTag, true);
    Xinshouyindao::layOver(
        this, target,
        [this](engine::Ref* sender, engine::TouchEventType type) { touchEvent(sender, type); },
        step);
}

void Xuanka::guideSelectFirst(engine::Ref*) {
    if (buttons_.empty()) return;
    if (!isMarked(buttons_.front())) toggle(buttons_.front());
    addGuide(confirm_, guideStep_ + 1);
}

void Xuanka::guideConfirm(engine::Ref*) {
    removeChildByTag(Xinshouyindao::kTag, true);
    retain();  // confirming removes the picker; the guide's next step is posted after that
    quedingTouch(confirm_, engine::TouchEventType::Ended);
    // The step after this picker's two: a guide that began at 23 goes on with MSG_XSYD_25.
    const int next = guideStep_ + 2;
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_" + std::to_string(next),
                                                                engine::Integer::create(next));
    release();
}

// Callers write the store before this, so whoever handles the notification finds the new choice
// there. Setting closing_ first keeps a touch on the back button from removing the picker a second
// time.
void Xuanka::finish(const char* notification) {
    closing_ = true;
    engine::NotificationCenter::getInstance()->postNotification(notification);
    removeFromParentAndCleanup(true);
}

// Does nothing by itself; a picker has to override it for confirm to have an effect.
void Xuanka::quedingTouch(engine::Ref*, engine::TouchEventType) {}

void Xuanka::fanhuiTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended && !closing_) {
        closing_ = true;
        removeFromParentAndCleanup(true);
    }
}

// --- the four pickers ---------------------------------------------------------------------------

template <class T>
T* createPicker() {
    T* picker = engine::createAutoreleased<T>();
    // Runs on the finished object, when the widgets are bound and the buttons exist, since
    // preselecting and the guide both need them.
    if (picker) picker->refreshInitUI();
    return picker;
}

XuankazhukaQH* XuankazhukaQH::create() {
    return createPicker<XuankazhukaQH>();
}
XuankazhukaQH::XuankazhukaQH()
    : Xuanka(bagWhere([](const CardInfo&, const TovaData&) { return true; }), 1) {}
XuankazhukaQH::~XuankazhukaQH() = default;
void XuankazhukaQH::refreshInitUI() {
    refreshCommon("1qianghua.png", false, TovaData::getCData()->qMaincardSeq, 23, "MSG_XSYD_23");
}
void XuankazhukaQH::quedingTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    // Confirming with no card marked stores -1, so unmarking the earlier choice and confirming
    // clears it.
    TovaData::getCData()->qMaincardSeq = markedSeqs(1)[0];
    finish("refresh_q_selectedmaincard");
}

XuankacailiaoQH* XuankacailiaoQH::create() {
    return createPicker<XuankacailiaoQH>();
}
XuankacailiaoQH::XuankacailiaoQH()
    : Xuanka(bagWhere([](const CardInfo& card, const TovaData& data) {
                 // The comparison is by seq, not by id, so other copies of a main card can still
                 // be used as material.
                 return card.seq != data.qMaincardSeq && card.seq != data.jMaincardSeq &&
                        !data.isInKazuBySeq(card.seq);
             }),
             kMaxMaterials) {}
XuankacailiaoQH::~XuankacailiaoQH() = default;
void XuankacailiaoQH::refreshInitUI() {
    // Nothing is preselected: the picker opens with an empty choice even if materials were stored
    // before. Its guide runs through steps 27 and 28.
    refreshCommon("10kapai.png", true, -1, 27, "MSG_XSYD_27");
}
void XuankacailiaoQH::quedingTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    const std::vector<int> seqs = markedSeqs(kMaxMaterials);
    TovaData* data = TovaData::getCData();
    // Writes all ten slots, with -1 in the unused ones, so nothing of an earlier, longer choice
    // remains.
    for (int i = 0; i < kMaxMaterials; ++i) data->sucaiSeqs[i] = seqs[static_cast<size_t>(i)];
    // The same notification as for the main card, so its handler cannot tell from the name which
    // of the two choices changed.
    finish("refresh_q_selectedmaincard");
}

XuankazhukaJJ* XuankazhukaJJ::create() {
    return createPicker<XuankazhukaJJ>();
}
XuankazhukaJJ::XuankazhukaJJ()
    : Xuanka(bagWhere([](const CardInfo& card, const TovaData&) {
                 // A 4-star card passes with cardClass 0 to 2 and drops out at 3; a 3-star card
                 // passes with 0 and 1. Cards of 1 or 2 stars never pass, whatever their class.
                 return card.star > 2 && card.cardClass + 1 < card.star;
             }),
             1) {}
XuankazhukaJJ::~XuankazhukaJJ() = default;
void XuankazhukaJJ::refreshInitUI() {
    refreshCommon("1jinjie.png", false, TovaData::getCData()->jMaincardSeq, 0, "");
}
void XuankazhukaJJ::quedingTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    TovaData::getCData()->jMaincardSeq = markedSeqs(1)[0];
    finish("refresh_j_selectedmaincard");
}

XuankafukaJJ* XuankafukaJJ::create() {
    return createPicker<XuankafukaJJ>();
}
XuankafukaJJ::XuankafukaJJ()
    : Xuanka(bagWhere([](const CardInfo& card, const TovaData& data) {
                 // The main card is looked up again for each card tested. If the lookup gives seq
                 // -1, no card passes and the picker opens empty. Otherwise ids must agree without
                 // their last digit: 1231 and 1235 match, 1231 and 1241 do not.
                 const CardInfo main = data.getOneCardBySeq(data.jMaincardSeq);
                 return !data.isInKazuBySeq(card.seq) && card.seq != data.jMaincardSeq &&
                        card.seq != data.qMaincardSeq && main.seq != -1 &&
                        tovaGetCardId(card.id) == tovaGetCardId(main.id);
             }),
             1) {}
XuankafukaJJ::~XuankafukaJJ() = default;
void XuankafukaJJ::refreshInitUI() {
    // A secondary card stored earlier is not marked again when the picker opens.
    refreshCommon("1fuka.png", false, -1, 0, "");
}
void XuankafukaJJ::quedingTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    // Confirming unmarked stores -1 here too. The notification that follows is this picker's own,
    // unlike the one the two enhancement pickers share.
    TovaData::getCData()->jFukaSeq = markedSeqs(1)[0];
    finish("refresh_j_selectedsecondcard");
}

}  // namespace tova
