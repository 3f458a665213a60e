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

#define Q "Panel_all/panel_qianghua/Image_bg/"
#define J "Panel_all/panel_jinjie/Image_bg/"
#define Q_SUCAI Q "Image_sucaidi/Panel_sucai/"
#define J_SUCAI J "Image_sucaidi/Panel_sucai/"

const char* const kMaterialPaths[10] = {Q_SUCAI "Button_0", Q_SUCAI "Button_1", Q_SUCAI "Button_2",
                                        Q_SUCAI "Button_3", Q_SUCAI "Button_4", Q_SUCAI "Button_5",
                                        Q_SUCAI "Button_6", Q_SUCAI "Button_7", Q_SUCAI "Button_8",
                                        Q_SUCAI "Button_9"};
const char* const kNeedPaths[4] = {J_SUCAI "Image_sucai0", J_SUCAI "Image_sucai1",
                                   J_SUCAI "Image_sucai2", J_SUCAI "Image_sucai3"};
const char* const kNeedCountPaths[4] = {
    J_SUCAI "Image_sucai0/Label_count", J_SUCAI "Image_sucai1/Label_count",
    J_SUCAI "Image_sucai2/Label_count", J_SUCAI "Image_sucai3/Label_count"};

std::vector<WidgetUse> qianghuaWidgets() {
    std::vector<WidgetUse> uses = {
        {"Panel_all", WidgetKind::Layout},
        {"Panel_all/panel_qianghua", WidgetKind::Layout},
        {"Panel_all/panel_jinjie", WidgetKind::Layout},
        {"Panel_all/img_tou/Btn_qianghua", WidgetKind::Button},
        {"Panel_all/img_tou/Btn_jinjie", WidgetKind::Button},
        {Q "Btn_maincard", WidgetKind::Button},
        {Q "Btn_doqianghua", WidgetKind::Button},
        {Q "img_expdi/Panel_jingyantiao/Image_currjingyan", WidgetKind::ImageView},
        {Q "img_expdi/lab_exp", WidgetKind::Label},
        {Q "img_namedi/lab_name", WidgetKind::Label},
        {Q "img_namedi/img_xing", WidgetKind::ImageView},
        {Q "img_hp/Label_currhp", WidgetKind::Label},
        {Q "img_dengji/Label_currlv", WidgetKind::Label},
        {Q "img_zhandouli/Label_currattack", WidgetKind::Label},
        {Q "Label_getexp", WidgetKind::Label},
        {J "Btn_maincard", WidgetKind::Button},
        {J "Btn_dojinjie", WidgetKind::Button},
        {J_SUCAI "Btn_fuka", WidgetKind::Button},
        {J "Image_levelupcard", WidgetKind::ImageView},
    };
    for (const char* path : kMaterialPaths) uses.push_back({path, WidgetKind::Button});
    for (const char* path : kNeedPaths) uses.push_back({path, WidgetKind::ImageView});
    for (const char* path : kNeedCountPaths) uses.push_back({path, WidgetKind::Label});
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

float fraction(int part, int whole) {
    return whole != 0 ? static_cast<float>(part) / static_cast<float>(whole) : 1.0f;
}

}  // namespace

const ScreenUses Qianghua::kUses = {
    "Qianghua", "qianghua/qianghua.csb", qianghuaWidgets(), {1034, 1035, 1036}, {},
};

Qianghua* Qianghua::create() {
    return engine::createAutoreleased<Qianghua>();
}

Qianghua::~Qianghua() {
    TovaData::getCData()->resetAllSelectedSeq();
}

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
    if (!Screen::init() || !buildLayout()) return false;
    enhancePanel_ = bind<engine::Layout>("Panel_all/panel_qianghua");
    evolvePanel_ = bind<engine::Layout>("Panel_all/panel_jinjie");
    enhanceTab_ = bind<engine::Button>("Panel_all/img_tou/Btn_qianghua");
    evolveTab_ = bind<engine::Button>("Panel_all/img_tou/Btn_jinjie");
    qMain_ = dynamic_cast<TovaCardBtn*>(bind<engine::Button>(Q "Btn_maincard"));
    doEnhance_ = bind<engine::Button>(Q "Btn_doqianghua");
    expFill_ = bind<engine::ImageView>(Q "img_expdi/Panel_jingyantiao/Image_currjingyan");
    expNeeded_ = bind<engine::Label>(Q "img_expdi/lab_exp");
    name_ = bind<engine::Label>(Q "img_namedi/lab_name");
    stars_ = bind<engine::ImageView>(Q "img_namedi/img_xing");
    hp_ = bind<engine::Label>(Q "img_hp/Label_currhp");
    level_ = bind<engine::Label>(Q "img_dengji/Label_currlv");
    attack_ = bind<engine::Label>(Q "img_zhandouli/Label_currattack");
    gainedLabel_ = bind<engine::Label>(Q "Label_getexp");
    jMain_ = dynamic_cast<TovaCardBtn*>(bind<engine::Button>(J "Btn_maincard"));
    doEvolve_ = bind<engine::Button>(J "Btn_dojinjie");
    fuka_ = dynamic_cast<TovaCardBtn*>(bind<engine::Button>(J_SUCAI "Btn_fuka"));
    preview_ = bind<engine::ImageView>(J "Image_levelupcard");
    for (int i = 0; i < 10; ++i) {
        materials_[i] = dynamic_cast<TovaCardBtn*>(bind<engine::Button>(kMaterialPaths[i]));
        if (materials_[i]) materials_[i]->addTouchEventListener(this, &Qianghua::sucaiTouch);
    }
    for (int k = 0; k < 4; ++k) {
        needImages_[k] = bind<engine::ImageView>(kNeedPaths[k]);
        needCounts_[k] = bind<engine::Label>(kNeedCountPaths[k]);
    }

    const std::pair<engine::Widget*, void (Qianghua::*)(engine::Ref*, engine::TouchEventType)>
        handlers[] = {
            {enhanceTab_, &Qianghua::qianghuaTouch}, {evolveTab_, &Qianghua::jinjieTouch},
            {qMain_, &Qianghua::qMaincardTouch},     {jMain_, &Qianghua::jMaincardTouch},
            {fuka_, &Qianghua::fukaTouch},           {doEnhance_, &Qianghua::doqianghuaTouch},
            {doEvolve_, &Qianghua::dojinjieTouch}};
    for (const auto& [widget, handler] : handlers)
        if (widget) widget->addTouchEventListener(this, handler);

    if (fuka_) fuka_->setTouchEnabled(false);
    updatePanelModel(kEnhance);
    for (TovaCardBtn* slot : materials_)
        if (slot) slot->setTouchEnabled(false);
    if (TovaData::getCData()->isXinshou && qMain_) addGuide(qMain_, 22, &Qianghua::qMaincardTouch);
    return true;
}

// --- tabs ---------------------------------------------------------------------------------------

void Qianghua::updatePanelModel(int tab) {
    TovaData* data = TovaData::getCData();
    const bool enhance = tab == kEnhance;
    if (enhance) {
        data->resetSelectedSucaiSeq();
        updateQResultUI();
    } else {
        data->resetSelectedFukaSeq();
        updateJResultUI();
    }
    if (enhancePanel_) {
        enhancePanel_->setVisible(enhance);
        enhancePanel_->setEnabled(enhance);
    }
    if (evolvePanel_) {
        evolvePanel_->setVisible(!enhance);
        evolvePanel_->setEnabled(!enhance);
    }
    if (enhanceTab_) enhanceTab_->setTouchEnabled(!enhance);
    if (evolveTab_) evolveTab_->setTouchEnabled(enhance);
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
    for (TovaCardBtn* slot : materials_) {
        if (!slot) continue;
        slot->setTouchEnabled(false);
        emptySlot(slot, "qianghuasucaiBG.png");
    }
    emptySlot(qMain_, "qianghuakaBG.png");
    setText(name_, "");
    if (stars_) {
        stars_->loadTexture("dian.png", engine::TextureSource::Frame);
        stars_->setOpacity(0);
    }
    for (engine::Label* label : {hp_, level_, attack_, expNeeded_, gainedLabel_})
        setText(label, "");
    if (expFill_) expFill_->setScaleX(0);
    hasMaterial_ = false;
}

void Qianghua::updateQResultUI() {
    if (TovaData::getCData()->qMaincardSeq == -1) {
        clearQTab();
        return;
    }
    updateQSucaiCardUI();
    updateQMaincardLabels(0);
}

void Qianghua::updateQSucaiCardUI() {
    TovaData* data = TovaData::getCData();
    gained_ = 0;
    bool any = false;
    for (int i = 0; i < 10; ++i) {
        TovaCardBtn* slot = materials_[i];
        if (data->sucaiSeqs[i] == -1) {
            emptySlot(slot, "qianghuasucaiBG.png");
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
    if (mode == 2) {
        for (engine::Label* label : {level_, attack_, hp_, expNeeded_, gainedLabel_})
            setText(label, "-");
        return;
    }
    const CardInfo card = TovaData::getCData()->getOneCardBySeq(TovaData::getCData()->qMaincardSeq);
    for (TovaCardBtn* slot : materials_)
        if (slot) slot->setTouchEnabled(true);
    if (qMain_) qMain_->initMediumUI(card);
    if (stars_) {
        stars_->loadTexture("tovacard/small/" + number(card.star) + "xing.png");
        stars_->setOpacity(255);
    }
    setText(hp_, number(card.hp));
    setText(attack_, number(card.atk));
    setText(name_, card.name);
    setText(level_, number(card.lv));
    setText(expNeeded_, number(card.nexp));
    setText(gainedLabel_, number(gained_));
    if (mode == 0 && expFill_) expFill_->setScaleX(fraction(card.exp, card.nexp));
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
    engine::NotificationCenter::getInstance()->postNotification("action_maincardjingyan");
}

void Qianghua::updateJingyanPrg(engine::Ref*) {
    TovaData* data = TovaData::getCData();
    const int steps = static_cast<int>(data->prgParas.size());
    if (barStep_ >= steps) {
        barStep_ = 0;
        data->prgParas.clear();
        updateQMaincardLabels(1);
        return;
    }
    const PrgPara* current = nullptr;
    for (const PrgPara& para : data->prgParas)
        if (para.step == barStep_) current = &para;
    const bool last = barStep_ == steps - 1;
    ++barStep_;
    if (!current || !expFill_) {
        updateJingyanPrg(nullptr);
        return;
    }
    expFill_->setScaleX(0);
    expFill_->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.2f, current->to, expFill_->getScaleY()),
        engine::CallFunc::create([this] { updateJingyanPrg(nullptr); }),
        engine::CallFunc::create([this, last] { updateQMaincardLabels(last ? 1 : 2); })));
}

// --- evolve -------------------------------------------------------------------------------------

bool Qianghua::JudgeJinjie(const CardInfo& card) {
    return card.star >= 3 && card.cardClass + 1 < card.star;
}

void Qianghua::clearJTab() {
    canEvolve_ = false;
    if (fuka_) fuka_->setTouchEnabled(false);
    emptySlot(fuka_, "qianghuasucaiBG.png");
    emptySlot(jMain_, "qianghuakaBG.png");
    if (preview_) {
        preview_->removeAllChildren();
        preview_->loadTexture("qianghuakaBGnon.png", engine::TextureSource::Frame);
    }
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
    if (fuka_) fuka_->setTouchEnabled(true);
    const std::string face = "card/medium/" + number(tovaGetCardId(card.id)) + "_m.png";
    if (jMain_) {
        jMain_->loadTextures(face, "", "");
        jMain_->initMediumUI(card);
    }
    canEvolve_ = false;
    needs_.clear();
    for (int k = 0; k < 4; ++k) {
        if (needImages_[k])
            needImages_[k]->loadTexture("xiaofangge.png", engine::TextureSource::Frame);
        setText(needCounts_[k], "");
    }
    if (!JudgeJinjie(card)) {
        if (preview_) {
            preview_->removeAllChildren();
            preview_->loadTexture("qianghuakaBGnon.png", engine::TextureSource::Frame);
        }
        return;
    }
    if (preview_) {
        CardInfo evolved = card;
        evolved.cardClass += 1;
        preview_->loadTexture(face);
        TovaCardImg::drawMedium(preview_, evolved);
    }
    canEvolve_ = true;
    // The first row of the evolution table for the card's stars.
    const engine::Ref* rule = nullptr;
    if (data->tables.jinjie)
        for (engine::Ref* row : *data->tables.jinjie)
            if (!rule && rowInt(row, "id") == card.star) rule = row;
    for (int k = 0; k < 4 && rule; ++k) {
        const std::string slot = number(k + 1);
        const int id = rowInt(rule, ("material" + slot + "id").c_str());
        if (id == 0) continue;
        const int need = rowInt(rule, ("material" + slot + "num").c_str());
        const int have = data->getOneMaterialNumById(id);
        if (needImages_[k]) needImages_[k]->loadTexture("material/" + number(id) + ".png");
        if (engine::Label* count = needCounts_[k]) {
            count->setText(number(have) + "/" + number(need));
            count->setColor(have < need ? engine::Color3B(255, 0, 0) : engine::Color3B(0, 255, 0));
        }
        if (have < need) canEvolve_ = false;
        needs_[id] = need;
    }
}

void Qianghua::showFuka() {
    TovaData* data = TovaData::getCData();
    if (data->jFukaSeq == -1) {
        emptySlot(fuka_, "qianghuasucaiBG.png");
        return;
    }
    if (fuka_) fuka_->initHeadUI(data->getOneCardBySeq(data->jFukaSeq));
}

void Qianghua::jMaincardTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) openPicker(XuankazhukaJJ::create());
}

void Qianghua::fukaTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) openPicker(XuankafukaJJ::create());
}

void Qianghua::dojinjieTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    if (!canEvolve_) {
        CustomPop::show(text(1036).c_str(), 0);
    } else if (TovaData::getCData()->jFukaSeq == -1) {
        CustomPop::show(text(1035).c_str(), 0);
    } else {
        TovaRequests::send(TovaRequests::jinjie());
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
    qMaincardTouch(qMain_, engine::TouchEventType::Ended);
}

void Qianghua::guide25(engine::Ref*) {
    if (materials_[0]) addGuide(materials_[0], 26, &Qianghua::sucaiTouch);
}

void Qianghua::guide26(engine::Ref*) {
    removeChildByTag(Xinshouyindao::kTag, true);
    sucaiTouch(materials_[0], engine::TouchEventType::Ended);
}

void Qianghua::guide29(engine::Ref*) {
    if (doEnhance_) addGuide(doEnhance_, 30, &Qianghua::doqianghuaTouch);
}

void Qianghua::guide30(engine::Ref*) {
    removeChildByTag(Xinshouyindao::kTag, true);
    doqianghuaTouch(doEnhance_, engine::TouchEventType::Ended);
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_31",
                                                                engine::Integer::create(31));
}

}  // namespace tova

#undef Q_SUCAI
#undef J_SUCAI
#undef Q
#undef J
