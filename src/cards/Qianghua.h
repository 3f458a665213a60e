#pragma once

#include <map>

#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
class Layout;
}  // namespace engine

namespace tova {

class TovaCardBtn;
struct CardInfo;

// Enhancement and evolution. Enhance: a main card absorbs up to ten materials and the experience
// bar fills step by step. Evolve: a main card that can still evolve, a second copy of its
// character and the materials of the evolution table turn it into its next stage. The cards are
// chosen in the pickers (Xuanka); the server does the work and its answer is drawn here.
class Qianghua : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    enum Tab { kEnhance = 0, kEvolve = 1 };

    static Qianghua* create();
    Qianghua();
    ~Qianghua() override;
    bool init() override;

    void qianghuaTouch(engine::Ref* sender, engine::TouchEventType type);
    void jinjieTouch(engine::Ref* sender, engine::TouchEventType type);
    void qMaincardTouch(engine::Ref* sender, engine::TouchEventType type);
    void sucaiTouch(engine::Ref* sender, engine::TouchEventType type);
    void jMaincardTouch(engine::Ref* sender, engine::TouchEventType type);
    void fukaTouch(engine::Ref* sender, engine::TouchEventType type);
    void doqianghuaTouch(engine::Ref* sender, engine::TouchEventType type);
    void dojinjieTouch(engine::Ref* sender, engine::TouchEventType type);

    void updatePanelModel(int tab);
    void updateQResultUI();
    void updateQSucaiCardUI();
    void updateQMaincardLabels(int mode);
    void updateJResultUI();
    void updateJMainCardUI();
    static bool JudgeJinjie(const CardInfo& card);

    bool hasMaterial() const { return hasMaterial_; }
    bool canEvolve() const { return canEvolve_; }
    int gainedExperience() const { return gained_; }
    // Material id → the count the chosen evolution needs.
    const std::map<int, int>& evolutionNeeds() const { return needs_; }

private:
    void wait4QSelectedResult(engine::Ref* object);
    void wait4JSelectedResult(engine::Ref* object);
    void wait4JFukaSelectedResult(engine::Ref* object);
    void updateJingyanPrg(engine::Ref* object);
    void receiveQianghuaData(engine::Ref* object);
    void receiveJinjieData(engine::Ref* object);
    void guide22(engine::Ref* object);
    void guide25(engine::Ref* object);
    void guide26(engine::Ref* object);
    void guide29(engine::Ref* object);
    void guide30(engine::Ref* object);

    void clearQTab();
    void clearJTab();
    void showFuka();
    void addGuide(engine::Widget* target, int step,
                  void (Qianghua::*handler)(engine::Ref*, engine::TouchEventType));
    void openPicker(engine::Layer* picker);

    engine::Layout* enhancePanel_ = nullptr;
    engine::Layout* evolvePanel_ = nullptr;
    engine::Button* enhanceTab_ = nullptr;
    engine::Button* evolveTab_ = nullptr;
    TovaCardBtn* qMain_ = nullptr;
    engine::Button* doEnhance_ = nullptr;
    engine::ImageView* expFill_ = nullptr;
    engine::Label* expNeeded_ = nullptr;
    TovaCardBtn* materials_[10] = {};
    engine::Label* name_ = nullptr;
    engine::ImageView* stars_ = nullptr;
    engine::Label* hp_ = nullptr;
    engine::Label* level_ = nullptr;
    engine::Label* attack_ = nullptr;
    engine::Label* gainedLabel_ = nullptr;
    TovaCardBtn* jMain_ = nullptr;
    engine::Button* doEvolve_ = nullptr;
    TovaCardBtn* fuka_ = nullptr;
    engine::ImageView* needImages_[4] = {};
    engine::Label* needCounts_[4] = {};
    engine::ImageView* preview_ = nullptr;

    bool hasMaterial_ = false;
    bool canEvolve_ = false;
    int gained_ = 0;
    int barStep_ = 0;
    std::map<int, int> needs_;
};

}  // namespace tova
