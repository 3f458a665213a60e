/*
 * Shows one of three tab layers at a time and keeps a friend counter up to date. The tab buttons
 * all go through chooseTab(), which repaints the buttons, adds the new layer and removes the
 * others. A tab's number serves as its index in the button array and as the tag of its layer,
 * which is how old layers are found again. The counter is polled on a timer, independently of the
 * tab shown.
 */
#include "friends/Shejiao.h"

#include <cstdio>

#include "data/TovaData.h"
#include "friends/FriendTabs.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace tova {

namespace {
// Indexed by Tab, so the order must follow the enum: friends, requests, search. The same paths
// appear in the button constants below and have to change with them.
const char* const kTabPaths[Shejiao::kTabCount] = {
    "img_zhong/Image_hengtiao/Button_haoyou",
    "img_zhong/Image_hengtiao/Button_shenqing",
    "img_zhong/Image_hengtiao/Button_sousuo",
};

constexpr WidgetAt<engine::ImageView> kImageBg{"img_zhong/Image_bg"};
constexpr WidgetAt<engine::Button> kButtonHaoyou{"img_zhong/Image_hengtiao/Button_haoyou"};
constexpr WidgetAt<engine::Button> kButtonShenqing{"img_zhong/Image_hengtiao/Button_shenqing"};
constexpr WidgetAt<engine::Button> kButtonSousuo{"img_zhong/Image_hengtiao/Button_sousuo"};
constexpr WidgetAt<engine::Button> kButtonFanhui{"img_zhong/Image_lanhengtiao/Button_fanhui"};
constexpr WidgetAt<engine::Label> kLabelHaoyou{
    "img_zhong/Image_hengtiao/Button_haoyou/Image_di/Label_haoyou"};
}  // namespace

const ScreenUses Shejiao::kUses = {
    "Shejiao",
    "shejiao/shejiao.csb",
    {
        kImageBg,
        kButtonHaoyou,
        kButtonShenqing,
        kButtonSousuo,
        kButtonFanhui,
        kLabelHaoyou,
    },
    {},
    {},
};

Shejiao* Shejiao::create() {
    return engine::createAutoreleased<Shejiao>();
}

Shejiao::~Shejiao() {
    unschedule(&Shejiao::refreshFriendCount);
}

bool Shejiao::init() {
    if (!Screen::init()) return false;
    if (!buildLayout()) return false;
    addBackdrop("mohubeijing/mohubeijing.csb");
    frame_ = bind(kImageBg);
    using Handler = void (Shejiao::*)(engine::Ref*);
    // Runs parallel to kTabPaths: entry 1 pairs the requests button with shenqingTouch().
    const Handler handlers[kTabCount] = {&Shejiao::haoyouTouch, &Shejiao::shenqingTouch,
                                         &Shejiao::sousuoTouch};
    for (int tab = 0; tab < kTabCount; ++tab)
        tabs_[tab] = dynamic_cast<engine::Button*>(onTouchEnded(kTabPaths[tab], handlers[tab]));
    onTouchEnded(kButtonFanhui, &Shejiao::fanhuiTouch);
    count_ = bind(kLabelHaoyou);
    // current_ is still -1 here, so this first call gets past the early return and creates the
    // friend list.
    chooseTab(kFriends);
    // Fills the label at once; otherwise it would keep the layout's text until the first tick 0.2
    // s later.
    refreshFriendCount(0);
    schedule(&Shejiao::refreshFriendCount, 0.2f);
    return true;
}

void Shejiao::haoyouTouch(engine::Ref*) {
    chooseTab(kFriends);
}

void Shejiao::shenqingTouch(engine::Ref*) {
    chooseTab(kRequests);
}

void Shejiao::sousuoTouch(engine::Ref*) {
    chooseTab(kSearch);
}

// The textures are set even when the tab is already open; only the layer work is skipped then, so
// a repeated tap does not rebuild the layer.
void Shejiao::chooseTab(int tab) {
    for (int i = 0; i < kTabCount; ++i)
        if (tabs_[i])
            tabs_[i]->loadTextureNormal(i == tab ? "fenye1.png" : "fenye2.png",
                                        engine::TextureSource::Frame);
    if (tab == current_) return;
    engine::Layer* layer = nullptr;
    if (tab == kSearch) {
        // The search tab goes without the frame picture, and the other two bring it back.
        frame_->setVisible(false);
        layer = Haoyousousuo::create();
    } else {
        frame_->setVisible(true);
        layer = tab == kFriends ? static_cast<engine::Layer*>(Haoyouliebiao::create())
                                : static_cast<engine::Layer*>(Haoyouqingqiu::create());
    }
    if (layer) addChild(layer, kTabZOrder, tab);
    // Clears by tag every layer but the chosen one. Going from requests (1) to search (2) checks
    // tags 0 and 1 and removes the layer under 1. The inner loop continues until no child with
    // that tag is left.
    for (int other = 0; other < kTabCount; ++other)
        if (other != tab)
            while (engine::Node* old = getChildByTag(other)) removeChild(old, true);
    current_ = tab;
}

void Shejiao::refreshFriendCount(float) {
    const PlayerInfo* player = TovaData::getCData()->playerInfo;
    // Large enough for any 64-bit count: 20 digits, "/20" and the terminator take 24 bytes. With
    // no player data the text is "0/20".
    char text[32];
    std::snprintf(text, sizeof text, "%lu/20",
                  static_cast<unsigned long>(player ? player->friends.size() : 0));
    countText_ = text;
    count_->setText(countText_);
}

void Shejiao::fanhuiTouch(engine::Ref*) {
    // Takes the open tab layer along as a child. It may also destroy this object, so nothing may
    // follow it.
    removeFromParentAndCleanup(true);
}

}  // namespace tova
