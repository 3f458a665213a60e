#pragma once

#include "guide/Xinshouyindao.h"
#include "ui/Screen.h"

namespace engine {
class Array;
class Button;
class ImageView;
class Label;
class LabelAtlas;
class ProgressTimer;
class Scene;
}  // namespace engine

namespace tova {

// The hub between activities: the top bar with the character's figures and the action-point
// timer (refreshed every second), the six tabs that each create one body screen at a time, the
// diamond purchase animation, the daily sign-in pop-up (held back while the guide runs), the
// guide steps 1, 7, 20 and 32, and the way back to the start scene ("to_root_scene").
class MainScene : public Screen<HeartbeatLayer> {
public:
    static const ScreenUses kUses;
    enum Tab { kHome, kStory, kEnhance, kDraw, kShop, kOptions, kTabCount };
    static constexpr int kGuideTag = Xinshouyindao::kTag;
    static constexpr int kGuideZOrder = Xinshouyindao::kZOrder;
    static constexpr int kPurchaseTag = 10000;

    // The dispatcher, then the main scene's layer at z-order -11.
    static engine::Scene* scene();
    static MainScene* create();
    MainScene();
    ~MainScene() override;
    bool init() override;

    void shouyeCallback(engine::Ref* sender, engine::TouchEventType type);
    void gushiCallback(engine::Ref* sender, engine::TouchEventType type);
    void qianghuaCallback(engine::Ref* sender, engine::TouchEventType type);
    void choukaCallback(engine::Ref* sender, engine::TouchEventType type);
    void shangchengCallback(engine::Ref* sender, engine::TouchEventType type);
    void xuanxiangCallback(engine::Ref* sender, engine::TouchEventType type);

    void showXuanzhongbg(int tab);
    void removeLayers();
    void updateUIPerSec(float dt);
    void addLoginPrizeLayer(float dt);
    void cleanSelf();

    void addBuyDiamondAni(engine::Ref* count);
    void guanbixinshou1(engine::Ref* object);
    void guanbixinshou7(engine::Ref* object);
    void guanbixinshou8(engine::Ref* object);
    void guanbixinshou20(engine::Ref* object);
    void guanbixinshou21(engine::Ref* object);
    void guanbixinshou31(engine::Ref* object);
    void guanbixinshou32(engine::Ref* object);
    void changerToRootScene(engine::Ref* object);

    int currentTab() const { return currentTab_; }
    // The body screen of the current tab, or null while its screen does not exist yet.
    engine::Layer* tabLayer() const { return body_; }
    engine::Layer* guideOverlay() const { return guide_; }
    engine::ProgressTimer* experienceIndicator() const { return experience_; }

private:
    void switchTab(int tab);
    // Lays the guide overlay of `step` over `button`, whose handler the step stands for.
    void addGuide(int step, engine::Button* button,
                  void (MainScene::*handler)(engine::Ref*, engine::TouchEventType));

    engine::Button* tabs_[kTabCount] = {};
    engine::Array* highlights_ = nullptr;  // retained: the six highlight images by tab
    engine::Label* name_ = nullptr;
    engine::LabelAtlas* attack_ = nullptr;
    engine::LabelAtlas* hp_ = nullptr;
    engine::Label* actionPoints_ = nullptr;
    engine::ImageView* actionBar_ = nullptr;
    engine::Label* timer_ = nullptr;
    engine::Label* gold_ = nullptr;
    engine::Label* diamonds_ = nullptr;
    engine::Label* level_ = nullptr;
    engine::ProgressTimer* experience_ = nullptr;
    engine::Layer* body_ = nullptr;   // a child while shown
    engine::Layer* guide_ = nullptr;  // a child while shown
    int currentTab_ = kHome;
    bool signInHeld_ = false;  // the sign-in pop-up waits for the guide's end
};

}  // namespace tova
