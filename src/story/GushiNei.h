#pragma once

#include <vector>

#include "scene/Geometry.h"
#include "ui/Screen.h"

namespace engine {
class Array;
class Button;
class ImageView;
class Label;
class Layout;
}  // namespace engine

namespace tova {

// The stage map of one section (curZhangId, curJieId), a child of the chapter map: every stage a
// button on the map, joined by road pieces, in a normal and a hard tab, each stage looking
// current, cleared or locked by the progress of its difficulty. An unlocked stage plays its
// opening conversation, when it has one, and then opens the preparation (Zhunbei) over the map.
// Guide steps 10, 18 and 19.
class GushiNei : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kRootTag = 505;
    static constexpr int kAnchorCount = 18;
    static constexpr int kCurveAnchorCount = 9;

    static GushiNei* create();
    GushiNei();
    ~GushiNei() override;
    bool init() override;

    // Redraws the map for mode 0 (normal) or 1 (hard).
    void updateFbModel(int mode);

    void jiandanTouch(engine::Ref* sender, engine::TouchEventType type);
    void kunnanTouch(engine::Ref* sender, engine::TouchEventType type);
    void xiaoguanTouch(engine::Ref* sender);
    void fanhuiTouch(engine::Ref* sender);

    // The path panel of a mode, where the stage buttons, roads and dots go.
    engine::Layout* pathPanel(int mode) const { return mode == 0 ? paths_[0] : paths_[1]; }
    engine::Button* firstStageButton() const { return firstStage_; }
    engine::Layer* guideOverlay() const { return guide_; }

private:
    void refreshXiaoguan(engine::Ref* object);
    void conversationOver(engine::Ref* object);
    void guideStep10(engine::Ref* object);
    void guideStep18(engine::Ref* object);
    void guideStep19(engine::Ref* object);
    void openZhunbei();
    void drawStage(int mode, const engine::Ref* row, int index, int current);
    void showTabs(int mode);

    int zhang_ = 0;
    int jie_ = 0;
    engine::Array* rows_[2] = {};  // retained: the normal and the hard stage rows
    std::vector<engine::Vec2> anchors_;
    std::vector<engine::Vec2> curveAnchors_;
    engine::Layout* panels_[2] = {};
    engine::Layout* paths_[2] = {};
    engine::ImageView* maps_[2] = {};
    engine::Label* descriptions_[2] = {};
    engine::Button* tabs_[2] = {};
    engine::Button* back_ = nullptr;
    engine::Button* firstStage_ = nullptr;
    engine::Layer* guide_ = nullptr;  // a child while shown
};

}  // namespace tova
