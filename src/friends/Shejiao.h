#pragma once

#include <string>

#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
}  // namespace engine

namespace tova {

// The social screen: three tabs (the friend list, the requests received, the search), one tab
// layer at a time over the frame, and the friend count on the first tab's button.
class Shejiao : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    enum Tab { kFriends, kRequests, kSearch, kTabCount };
    static constexpr int kTabZOrder = 10;

    static Shejiao* create();
    Shejiao() : Screen(kUses) {}
    ~Shejiao() override;
    bool init() override;

    void haoyouTouch(engine::Ref* sender);
    void shenqingTouch(engine::Ref* sender);
    void sousuoTouch(engine::Ref* sender);
    void fanhuiTouch(engine::Ref* sender);
    void refreshFriendCount(float dt);

    int currentTab() const { return current_; }

private:
    void chooseTab(int tab);

    engine::Button* tabs_[kTabCount] = {};
    engine::ImageView* frame_ = nullptr;
    engine::Label* count_ = nullptr;
    std::string countText_;
    int current_ = -1;
};

}  // namespace tova
