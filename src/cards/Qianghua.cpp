/*
 * Runs a card screen with two tabs, one that enhances a main card with up to ten material cards
 * and one that evolves a main card with a secondary card and counted materials. The chosen cards
 * are held as sequence numbers in the TovaData singleton, where -1 means none. Picker layers
 * opened from here are followed by refresh notifications, and their handlers redraw the tab from
 * that shared state. The two action buttons send a request, and the reply arrives as another
 * notification. After an enhance reply the experience bar is animated step by step; after an
 * evolve reply the materials are deducted and fresh data is requested.
 */
#include "cards/Qianghua.h"

#include <string>

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Array.h"
#include "base/Value.h"
#include "cards/TovaCardWidgets.h"
#include "cards/Xuanka.h"
#include "data/TableRow.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "net/TovaRequests.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"

namespace tova {

namespace {

// These are macros because adjacent string literals join at compile time, which the constexpr
// paths below rely on. For example, J_SUCAI "Btn_fuka" becomes
// "Panel_all/panel_jinjie/Image_bg/Image_sucaidi/Panel_sucai/Btn_fuka".
#define Q "Panel_all/panel_qianghua/Image_bg/"
#define J "Panel_all/panel_jinjie/Image_bg/"
#define Q_SUCAI Q "Image_sucaidi/Panel_sucai/"
#define J_SUCAI J "Image_sucaidi/Panel_sucai/"

// The index here is also the index into materials_ and into sucaiSeqs, so the order of the entries
// decides which selected card appears on which button.
constexpr WidgetAt<TovaCardBtn, WidgetKind::Button> kMaterials[10] = {
    {Q_SUCAI "Button_0"}, {Q_SUCAI "Button_1"}, {Q_SUCAI "Button_2"}, {Q_SUCAI "Button_3"},
    {Q_SUCAI "Button_4"}, {Q_SUCAI "Button_5"}, {Q_SUCAI "Button_6"}, {Q_SUCAI "Button_7"},
    {Q_SUCAI "Button_8"}, {Q_SUCAI "Button_9"}};
constexpr WidgetAt<engine::ImageView> kNeeds[4] = {{J_SUCAI "Image_sucai0"},
                                                   {J_SUCAI "Image_sucai1"},
                                                   {J_SUCAI "Image_sucai2"},
                                                   {J_SUCAI "Image_sucai3"}};
// Entry k must belong to the same picture as kNeeds[k], because updateJMainCardUI fills both with
// one index.
constexpr WidgetAt<engine::Label> kNeedCounts[4] = {{J_SUCAI "Image_sucai0/Label_count"},
                                                    {J_SUCAI "Image_sucai1/Label_count"},
                                                    {J_SUCAI "Image_sucai2/Label_count"},
                                                    {J_SUCAI "Image_sucai3/Label_count"}};

constexpr WidgetAt<engine::Layout> kPanelAll{"Panel_all"};
constexpr WidgetAt<engine::Layout> kPanelQianghua{"Panel_all/panel_qianghua"};
constexpr WidgetAt<engine::Layout> kPanelJinjie{"Panel_all/panel_jinjie"};
constexpr WidgetAt<engine::Button> kBtnQianghua{"Panel_all/img_tou/Btn_qianghua"};
constexpr WidgetAt<engine::Button> kBtnJinjie{"Panel_all/img_tou/Btn_jinjie"};
constexpr WidgetAt<TovaCardBtn, WidgetKind::Button> kEnhanceBtnMaincard{Q "Btn_maincard"};
constexpr WidgetAt<engine::Button> kBtnDoqianghua{Q "Btn_doqianghua"};
constexpr WidgetAt<engine::ImageView> kImageCurrjingyan{
    Q "img_expdi/Panel_jingyantiao/Image_currjingyan"};
constexpr WidgetAt<engine::Label> kLabExp{Q "img_expdi/lab_exp"};
constexpr WidgetAt<engine::Label> kLabName{Q "img_namedi/lab_name"};
constexpr WidgetAt<engine::ImageView> kImgXing{Q "img_namedi/img_xing"};
constexpr WidgetAt<engine::Label> kLabelCurrhp{Q "img_hp/Label_currhp"};
constexpr WidgetAt<engine::Label> kLabelCurrlv{Q "img_dengji/Label_currlv"};
constexpr WidgetAt<engine::Label> kLabelCurrattack{Q "img_zhandouli/Label_currattack"};
constexpr WidgetAt<engine::Label> kLabelGetexp{Q "Label_getexp"};
constexpr WidgetAt<TovaCardBtn, WidgetKind::Button> kEvolveBtnMaincard{J "Btn_maincard"};
constexpr WidgetAt<engine::Button> kBtnDojinjie{J "Btn_dojinjie"};
constexpr WidgetAt<TovaCardBtn, WidgetKind::Button> kBtnFuka{J_SUCAI "Btn_fuka"};
constexpr WidgetAt<engine::ImageView> kImageLevelupcard{J "Image_levelupcard"};

// Gathers every path declared above into one list for kUses. The single widgets fit in the
// initializer, while the three arrays have to be appended in loops. A widget added to the
// constants must be added here too if the list is to stay complete.
std::vector<WidgetUse> qianghuaWidgets() {
    std::vector<WidgetUse> uses = {
        kPanelAll,          kPanelQianghua,    kPanelJinjie,
        kBtnQianghua,       kBtnJinjie,        kEnhanceBtnMaincard,
        kBtnDoqianghua,     kImageCurrjingyan, kLabExp,
        kLabName,           kImgXing,          kLabelCurrhp,
        kLabelCurrlv,       kLabelCurrattack,  kLabelGetexp,
        kEvolveBtnMaincard, kBtnDojinjie,      kBtnFuka,
        kImageLevelupcard,
    };
    for (const auto& material : kMaterials) uses.push_back(material);
    for (const auto& need : kNeeds) uses.push_back(need);
    for (const auto& count : kNeedCounts) uses.push_back(count);
    return uses;
}

std::string number(int value) {
    return std::to_string(value);
}

void setText(engine::Label* label, const std::string& text) {
    if (label) label->setText(text);
}

// An empty card slot: no card drawn, the slot picture of the frame cache.
void emptySlot(TovaCardBtn* slot, const char* frame) {
    if (!slot) return;
    slot->resetUI();
    ScreenBase::loadFrames(slot, frame, frame, "");
}

// Gives the experience bar's horizontal scale: 30 of 120 gives 0.25. A whole of 0 gives a full bar
// and avoids the division. The casts matter, since integer division would turn every partial value
// into 0.
float fraction(int part, int whole) {
    return whole != 0 ? static_cast<float>(part) / static_cast<float>(whole) : 1.0f;
}

}  // namespace

// The three numbers are the ids that the action buttons pass to text(): 1034 when no material is
// chosen, 1035 when the secondary card is missing and 1036 when evolving is not possible.
const ScreenUses Qianghua::kUses = {
    "Qianghua", "qianghua/qianghua.csb", qianghuaWidgets(), {1034, 1035, 1036}, {},
};

Qianghua* Qianghua::create() {
    return engine::createAutoreleased<Qianghua>();
}

// The selection is kept in the TovaData singleton, which outlives this screen, so it is reset here
// instead of being left for whatever reads it next.
Qianghua::~Qianghua() {
    TovaData::getCData()->resetAllSelectedSeq();
}

// The refresh messages cause a redraw from TovaData, and the two numbered replies answer the
// action buttons. "action_maincardjingyan" is posted by this class itself, in receiveQianghuaData,
// to start the bar animation. The MSG_XSYD messages drive the tutorial.
Qianghua::Qianghua() : Screen(kUses) {
    observe("refresh_q_selectedmaincard", &Qianghua::wait4QSelectedResult);
    observe("refresh_j_selectedmaincard", &Qianghua::wait4JSelectedResult);
    observe("refresh_j_selectedsecondcard", &Qianghua::wait4JFukaSelectedResult);
    observe("action_maincardjingyan", &Qianghua::updateJingyanPrg);
    observe("MSG_QIANGHUA_262", &Qianghua::receiveQianghuaData);
    observe("MSG_JINJIE_264", &Qianghua::receiveJinjieData);
    observe("MSG_XSYD_22", &Qianghua::guide22);
    observe("MSG_XSYD_25", &Qianghua::guide25);
    observe("MSG_XSYD_26", &Qianghua::guide26);
    observe("MSG_XSYD_29", &Qianghua::guide29);
    observe("MSG_XSYD_30", &Qianghua::guide30);
}

bool Qianghua::init() {
    // The layout has to exist before the binds below can look up widgets in it.
    if (!Screen::init() || !buildLayout()) return false;
    enhancePanel_ = bind(kPanelQianghua);
    evolvePanel_ = bind(kPanelJinjie);
    enhanceTab_ = bind(kBtnQianghua);
    evolveTab_ = bind(kBtnJinjie);
    qMain_ = bind(kEnhanceBtnMaincard);
    doEnhance_ = bind(kBtnDoqianghua);
    expFill_ = bind(kImageCurrjingyan);
    expNeeded_ = bind(kLabExp);
    name_ = bind(kLabName);
    stars_ = bind(kImgXing);
    hp_ = bind(kLabelCurrhp);
    level_ = bind(kLabelCurrlv);
    attack_ = bind(kLabelCurrattack);
    gainedLabel_ = bind(kLabelGetexp);
    jMain_ = bind(kEvolveBtnMaincard);
    doEvolve_ = bind(kBtnDojinjie);
    fuka_ = bind(kBtnFuka);
    preview_ = bind(kImageLevelupcard);
    for (int i = 0; i < 10; ++i) {
        materials_[i] = bind(kMaterials[i]);
        if (materials_[i]) materials_[i]->addTouchEventListener(this, &Qianghua::sucaiTouch);
    }
    for (int k = 0; k < 4; ++k) {
        needImages_[k] = bind(kNeeds[k]);
        needCounts_[k] = bind(kNeedCounts[k]);
    }

    // Pairs each single button with its handler so that one loop can do the null check and the
    // registration. The ten material buttons share sucaiTouch and were registered above.
    const std::pair<engine::Widget*, void (Qianghua::*)(engine::Ref*, engine::TouchEventType)>
        handlers[] = {
            {enhanceTab_, &Qianghua::qianghuaTouch}, {evolveTab_, &Qianghua::jinjieTouch},
            {qMain_, &Qianghua::qMaincardTouch},     {jMain_, &Qianghua::jMaincardTouch},
            {fuka_, &Qianghua::fukaTouch},           {doEnhance_, &Qianghua::doqianghuaTouch},
            {doEvolve_, &Qianghua::dojinjieTouch}};
    for (const auto& [widget, handler] : handlers)
        if (widget) widget->addTouchEventListener(this, handler);

    // The secondary card can be picked only after a main card is shown; updateJMainCardUI turns
    // this button back on.
    fuka_->setTouchEnabled(false);
    // Has to follow all the binds, because it uses the panels and tabs without null checks.
    updatePanelModel(kEnhance);
    for (TovaCardBtn* slot : materials_)
        if (slot) slot->setTouchEnabled(false);
    if (TovaData::getCData()->isXinshou) addGuide(qMain_, 22, &Qianghua::qMaincardTouch);
    return true;
}

// --- tabs ---------------------------------------------------------------------------------------

void Qianghua::updatePanelModel(int tab) {
    // Switches tabs. The material or secondary selection of the tab being opened is reset before
    // its redraw, so it starts with those slots empty, while its main card is kept.
    TovaData* data = TovaData::getCData();
    const bool enhance = tab == kEnhance;
    if (enhance) {
        data->resetSelectedSucaiSeq();
        updateQResultUI();
    } else {
        data->resetSelectedFukaSeq();
        updateJResultUI();
    }
    enhancePanel_->setVisible(enhance);
    enhancePanel_->setEnabled(enhance);
    evolvePanel_->setVisible(!enhance);
    evolvePanel_->setEnabled(!enhance);
    // The tab already open takes no touch. Otherwise a second tap on it would run this method
    // again and drop the cards the player has just picked.
    enhanceTab_->setTouchEnabled(!enhance);
    evolveTab_->setTouchEnabled(enhance);
    if (enhance) {
        loadFrames(enhanceTab_, "fenye1.png", "", "fenye2.png");
        loadFrames(evolveTab_, "fenye2.png", "", "fenye2.png");
    } else {
        loadFrames(enhanceTab_, "fenye2.png", "", "fenye2.png");
        loadFrames(evolveTab_, "fenye1.png", "fenye2.png", "");
    }
}

void Qianghua::qianghuaTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) updatePanelModel(kEnhance);
}

void Qianghua::jinjieTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) updatePanelModel(kEvolve);
}

// --- enhance ------------------------------------------------------------------------------------

void Qianghua::clearQTab() {
    // Draws the enhance tab without a main card. The material slots stop taking touches, since
    // materials are chosen for a main card; updateQMaincardLabels enables them again.
    for (TovaCardBtn* slot : materials_) {
        if (!slot) continue;
        slot->setTouchEnabled(false);
        emptySlot(slot, "qianghuasucaiBG.png");
    }
    emptySlot(qMain_, "qianghuakaBG.png");
    setText(name_, "");
    stars_->loadTexture("dian.png", engine::TextureSource::Frame);
    // The placeholder texture is made fully transparent; updateQMaincardLabels sets the opacity
    // back to 255 when it loads the real star picture.
    stars_->setOpacity(0);
    for (engine::Label* label : {hp_, level_, attack_, expNeeded_, gainedLabel_})
        setText(label, "");
    expFill_->setScaleX(0);
    hasMaterial_ = false;
}

void Qianghua::updateQResultUI() {
    if (TovaData::getCData()->qMaincardSeq == -1) {
        clearQTab();
        return;
    }
    // The materials go first because this call computes gained_, which updateQMaincardLabels then
    // prints. Mode 0 also sets the bar from the card's stored experience.
    updateQSucaiCardUI();
    updateQMaincardLabels(0);
}

void Qianghua::updateQSucaiCardUI() {
    // Redraws the ten material slots and recomputes gained_ from zero. Two chosen cards with pexp
    // 100 and 250, in whichever slots, give 350. The sum is taken even where the slot widget is
    // null, so the total follows the selection and not the layout.
    TovaData* data = TovaData::getCData();
    gained_ = 0;
    bool any = false;
    for (int i = 0; i < 10; ++i) {
        TovaCardBtn* slot = materials_[i];
        if (data->sucaiSeqs[i] == -1) {
            emptySlot(slot, "qianghuasucaiBG.png");
            // The buttons are reused, so the 0.6 scale given to a card's head picture must be
            // undone when the slot becomes empty.
            if (slot) slot->setScale(1);
            continue;
        }
        const CardInfo card = data->getOneCardBySeq(data->sucaiSeqs[i]);
        gained_ += card.pexp;
        any = true;
        if (slot) {
            slot->initHeadUI(card);
            slot->setScale(0.6f);
        }
    }
    setText(gainedLabel_, number(gained_));
    hasMaterial_ = any;
}

void Qianghua::updateQMaincardLabels(int mode) {
    // Mode 0 draws the card at rest, including the bar. Mode 1 draws the same but leaves the bar
    // where the animation ended. Mode 2 shows dashes while further animation steps are still to
    // come, and returns before it reads the card.
    if (mode == 2) {
        for (engine::Label* label : {level_, attack_, hp_, expNeeded_, gainedLabel_})
            setText(label, "-");
        return;
    }
    const CardInfo card = TovaData::getCData()->getOneCardBySeq(TovaData::getCData()->qMaincardSeq);
    for (TovaCardBtn* slot : materials_)
        if (slot) slot->setTouchEnabled(true);
    qMain_->initMediumUI(card);
    stars_->loadTexture("tovacard/small/" + number(card.star) + "xing.png");
    stars_->setOpacity(255);
    setText(hp_, number(card.hp));
    setText(attack_, number(card.atk));
    setText(name_, card.name);
    setText(level_, number(card.lv));
    setText(expNeeded_, number(card.nexp));
    setText(gainedLabel_, number(gained_));
    if (mode == 0) expFill_->setScaleX(fraction(card.exp, card.nexp));
}

void Qianghua::qMaincardTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) openPicker(XuankazhukaQH::create());
}

void Qianghua::sucaiTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) openPicker(XuankacailiaoQH::create());
}

void Qianghua::doqianghuaTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    if (!hasMaterial_) {
        CustomPop::show(text(1034).c_str(), 0);
        return;
    }
    TovaRequests::send(TovaRequests::qianghua());
    // Blocks a second tap from sending the same request again. The flag stays false until
    // updateQSucaiCardUI works it out again from the selection.
    hasMaterial_ = false;
}

void Qianghua::wait4QSelectedResult(engine::Ref*) {
    updateQResultUI();
}

void Qianghua::receiveQianghuaData(engine::Ref*) {
    if (TovaData::getCData()->qMaincardSeq == -1)
        clearQTab();
    else
        updateQSucaiCardUI();
    // Starts the bar animation. The main card's labels are not redrawn before this point;
    // updateJingyanPrg does that as its steps finish.
    engine::NotificationCenter::getInstance()->postNotification("action_maincardjingyan");
}

void Qianghua::updateJingyanPrg(engine::Ref*) {
    // Plays one bar step per call and is called again by its own action. With two entries, step 0
    // to 1.0 and step 1 to 0.4, the bar fills completely, restarts at zero and stops at 0.4. The
    // next call finds barStep_ at 2, resets it, clears the list and draws the final labels. An
    // empty list goes straight to those labels.
    TovaData* data = TovaData::getCData();
    const int steps = static_cast<int>(data->prgParas.size());
    if (barStep_ >= steps) {
        barStep_ = 0;
        data->prgParas.clear();
        updateQMaincardLabels(1);
        return;
    }
    const PrgPara* current = nullptr;
    // Entries are matched by their step number, not by their position in the list. If two share a
    // number, the later one is used.
    for (const PrgPara& para : data->prgParas)
        if (para.step == barStep_) current = &para;
    const bool last = barStep_ == steps - 1;
    ++barStep_;
    if (!current || !expFill_) {
        // A step without an entry is skipped at once. The recursion ends because barStep_ was
        // already raised and will reach the number of steps.
        updateJingyanPrg(nullptr);
        return;
    }
    expFill_->setScaleX(0);
    // The next step is started before the labels are set. By then barStep_ has moved on, so last
    // is captured by value: intermediate steps show dashes and the last one shows the card's new
    // numbers.
    expFill_->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.2f, current->to, expFill_->getScaleY()),
        engine::CallFunc::create([this] { updateJingyanPrg(nullptr); }),
        engine::CallFunc::create([this, last] { updateQMaincardLabels(last ? 1 : 2); })));
}

// --- evolve -------------------------------------------------------------------------------------

bool Qianghua::JudgeJinjie(const CardInfo& card) {
    // Tells whether a card may evolve once more. With 3 stars, classes 0 and 1 pass (1 < 3, 2 < 3)
    // and class 2 fails (3 < 3). Cards under 3 stars fail at any class.
    return card.star >= 3 && card.cardClass + 1 < card.star;
}

void Qianghua::clearJTab() {
    // Draws the evolve tab without a main card. With canEvolve_ false, the evolve button only
    // shows a message.
    canEvolve_ = false;
    fuka_->setTouchEnabled(false);
    emptySlot(fuka_, "qianghuasucaiBG.png");
    emptySlot(jMain_, "qianghuakaBG.png");
    preview_->removeAllChildren();
    preview_->loadTexture("qianghuakaBGnon.png", engine::TextureSource::Frame);
    // A need's picture is its own texture; its count label is a child of the layout's and stays.
    for (int k = 0; k < 4; ++k) {
        if (needImages_[k])
            needImages_[k]->loadTexture("xiaofangge.png", engine::TextureSource::Frame);
        setText(needCounts_[k], "");
    }
}

void Qianghua::updateJResultUI() {
    if (TovaData::getCData()->jMaincardSeq == -1) {
        clearJTab();
        return;
    }
    updateJMainCardUI();
    showFuka();
}

void Qianghua::updateJMainCardUI() {
    TovaData* data = TovaData::getCData();
    const CardInfo card = data->getOneCardBySeq(data->jMaincardSeq);
    fuka_->setTouchEnabled(true);
    const std::string face = "card/medium/" + number(tovaGetCardId(card.id)) + "_m.png";
    jMain_->loadTextures(face, "", "");
    jMain_->initMediumUI(card);
    // Cleared before the check below can return early, so that a card that cannot evolve does not
    // keep the previous card's materials, counts or permission.
    canEvolve_ = false;
    needs_.clear();
    for (int k = 0; k < 4; ++k) {
        if (needImages_[k])
            needImages_[k]->loadTexture("xiaofangge.png", engine::TextureSource::Frame);
        setText(needCounts_[k], "");
    }
    if (!JudgeJinjie(card)) {
        preview_->removeAllChildren();
        preview_->loadTexture("qianghuakaBGnon.png", engine::TextureSource::Frame);
        return;
    }
    // Only this local copy has its class raised, for the preview. The stored card is left as it
    // is.
    CardInfo evolved = card;
    evolved.cardClass += 1;
    preview_->loadTexture(face);
    TovaCardImg::drawMedium(preview_, evolved);
    canEvolve_ = true;
    // The first row of the evolution table for the card's stars.
    const engine::Ref* rule = nullptr;
    if (data->tables.jinjie)
        for (engine::Ref* row : *data->tables.jinjie)
            if (!rule && rowInt(row, "id") == card.star) rule = row;
    for (int k = 0; k < 4 && rule; ++k) {
        // The table columns count from 1, so k = 0 reads material1id and material1num. An id of 0
        // marks a column without a material, and its slot keeps the blank picture set above.
        const std::string slot = number(k + 1);
        const int id = rowInt(rule, ("material" + slot + "id").c_str());
        if (id == 0) continue;
        const int need = rowInt(rule, ("material" + slot + "num").c_str());
        const int have = data->getOneMaterialNumById(id);
        if (needImages_[k]) needImages_[k]->loadTexture("material/" + number(id) + ".png");
        if (engine::Label* count = needCounts_[k]) {
            // Shows owned against needed: 2 of 5 gives "2/5" in red and forbids evolving, while 5
            // of 5 is green. One short material is enough to forbid it.
            count->setText(number(have) + "/" + number(need));
            count->setColor(have < need ? engine::Color3B(255, 0, 0) : engine::Color3B(0, 255, 0));
        }
        if (have < need) canEvolve_ = false;
        // Remembers the cost by material id, because receiveJinjieData deducts it when the reply
        // arrives.
        needs_[id] = need;
    }
}

void Qianghua::showFuka() {
    TovaData* data = TovaData::getCData();
    if (data->jFukaSeq == -1) {
        emptySlot(fuka_, "qianghuasucaiBG.png");
        return;
    }
    fuka_->initHeadUI(data->getOneCardBySeq(data->jFukaSeq));
}

void Qianghua::jMaincardTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) openPicker(XuankazhukaJJ::create());
}

void Qianghua::fukaTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) openPicker(XuankafukaJJ::create());
}

void Qianghua::dojinjieTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    // This check comes first, so if the materials and the secondary card are both missing, the
    // player sees message 1036. It also covers having no main card and a card that fails
    // JudgeJinjie.
    if (!canEvolve_) {
        CustomPop::show(text(1036).c_str(), 0);
    } else if (TovaData::getCData()->jFukaSeq == -1) {
        CustomPop::show(text(1035).c_str(), 0);
    } else {
        TovaRequests::send(TovaRequests::jinjie());
        // Keeps repeated taps from sending the request twice; updateJMainCardUI decides the flag
        // again on its next redraw.
        canEvolve_ = false;
    }
}

void Qianghua::wait4JSelectedResult(engine::Ref*) {
    updateJResultUI();
}

void Qianghua::wait4JFukaSelectedResult(engine::Ref*) {
    showFuka();
}

void Qianghua::receiveJinjieData(engine::Ref*) {
    // Must run before the redraw, because updateJMainCardUI clears needs_ and refills it for the
    // card's next evolution. In the other order, the wrong cost would be deducted.
    TovaData::getCData()->spendMaterials(needs_);
    updateJResultUI();
    // The answer names only the main card: the secondary card, the materials and the gold the
    // server took come back with the loading requests that carry them.
    TovaRequests::send(TovaRequests::getAllCard());
    TovaRequests::send(TovaRequests::getMaterialInfo());
    TovaRequests::send(TovaRequests::getCharInfo());
}

// --- pickers and the guide ----------------------------------------------------------------------

void Qianghua::openPicker(engine::Layer* picker) {
    if (picker) addChild(picker, 100);
}

void Qianghua::addGuide(engine::Widget* target, int step,
                        void (Qianghua::*handler)(engine::Ref*, engine::TouchEventType)) {
    // Removes any earlier overlay with this tag before laying the new one. The step number passed
    // on matches the message that later completes it here: 22, 26 and 30.
    removeChildByTag(Xinshouyindao::kTag, true);
    Xinshouyindao::layOver(
        this, target,
        [this, handler](engine::Ref* sender, engine::TouchEventType type) {
            (this->*handler)(sender, type);
        },
        step);
}

void Qianghua::guide22(engine::Ref*) {
    removeChildByTag(Xinshouyindao::kTag, true);
    // Calls the touch handler directly to act as the player's tap. Ended is passed because the
    // handler ignores every other event type.
    qMaincardTouch(qMain_, engine::TouchEventType::Ended);
}

void Qianghua::guide25(engine::Ref*) {
    // Points the tutorial at the first material slot; guide26 then removes the overlay and opens
    // the material picker.
    if (materials_[0]) addGuide(materials_[0], 26, &Qianghua::sucaiTouch);
}

void Qianghua::guide26(engine::Ref*) {
    removeChildByTag(Xinshouyindao::kTag, true);
    sucaiTouch(materials_[0], engine::TouchEventType::Ended);
}

void Qianghua::guide29(engine::Ref*) {
    addGuide(doEnhance_, 30, &Qianghua::doqianghuaTouch);
}

void Qianghua::guide30(engine::Ref*) {
    removeChildByTag(Xinshouyindao::kTag, true);
    // Goes through the normal button handler, so the material check still applies. The message for
    // step 31 is posted afterwards whether or not a request was sent.
    doqianghuaTouch(doEnhance_, engine::TouchEventType::Ended);
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_31",
                                                                engine::Integer::create(31));
}

}  // namespace tova

#undef Q_SUCAI
#undef J_SUCAI
#undef Q
#undef J
