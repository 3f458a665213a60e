/*
 * Runs the hub layer: six tab buttons, a top bar filled from the player's BaseInfo, and one body
 * screen that is swapped when another tab is chosen. Tab touches, and the guide messages that move
 * on to a tab, go through switchTab, which drops the old body and the guide overlay before it
 * creates the new screen. A one-second schedule copies the figures from TovaData into the labels.
 * init has to bind the widgets before the first refresh, because the refresh writes through them.
 * The isXinshou flag decides whether the guide starts and whether the sign-in pop-up is held back.
 */
#include "shell/MainScene.h"

#include <cstdio>
#include <string>

#include "actions/Eases.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Array.h"
#include "base/Value.h"
#include "cards/Qianghua.h"
#include "data/TovaData.h"
#include "draw/ChoukaWai.h"
#include "guide/Xinshouyindao.h"
#include "home/Qiandao.h"
#include "home/Shangcheng.h"
#include "home/Shouye.h"
#include "home/Xuanxiang.h"
#include "net/SocketProtocolManager.h"
#include "platform/Audio.h"
#include "scene/Director.h"
#include "scene/LabelBMFont.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/Transition.h"
#include "shell/StartScene.h"
#include "story/GushiWaiNew.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace tova {

namespace {

// Both path tables follow the order of the Tab enum, as do kTabScreens and the handlers array in
// init: index 3 is kDraw in all four. A new tab or a new order has to be made in all of them
// together.
const char* const kTabButtons[MainScene::kTabCount] = {
    "Img_xiadi/Btn_shouye", "Img_xiadi/Btn_gushi",      "Img_xiadi/Btn_qianghua",
    "Img_xiadi/Btn_chouka", "Img_xiadi/Btn_shangcheng", "Img_xiadi/Btn_xuanxiang",
};
const char* const kHighlights[MainScene::kTabCount] = {
    "Img_xiadi/Image_xuanzhong_0", "Img_xiadi/Image_xuanzhong_1", "Img_xiadi/Image_xuanzhong_2",
    "Img_xiadi/Image_xuanzhong_3", "Img_xiadi/Image_xuanzhong_4", "Img_xiadi/Image_xuanzhong_5",
};

// The body screen of each tab (home, story map, enhancement, card draw, shop, options).
using TabScreen = engine::Layer* (*)();
// Gives each screen class a plain function of one shared type, so that classes with different
// create() results fit in one table. The pointer converts to engine::Layer* on return, so S has to
// derive from it.
template <class S>
engine::Layer* makeScreen() {
    return S::create();
}
const TabScreen kTabScreens[MainScene::kTabCount] = {
    &makeScreen<Shouye>,    &makeScreen<GushiWaiNew>, &makeScreen<Qianghua>,
    &makeScreen<ChoukaWai>, &makeScreen<Shangcheng>,  &makeScreen<Xuanxiang>,
};
// The daily sign-in pop-up.
const TabScreen kSignInScreen = &makeScreen<Qiandao>;

std::string number(int value) {
    return std::to_string(value);
}

// The widget class is part of each constant, so bind() can return the right type without a cast at
// the call. The tab and highlight paths stand here as well as in the two tables above: kUses lists
// these constants, while init binds the tabs by index.
constexpr WidgetAt<engine::Button> kBtnShouye{"Img_xiadi/Btn_shouye"};
constexpr WidgetAt<engine::Button> kBtnGushi{"Img_xiadi/Btn_gushi"};
constexpr WidgetAt<engine::Button> kBtnQianghua{"Img_xiadi/Btn_qianghua"};
constexpr WidgetAt<engine::Button> kBtnChouka{"Img_xiadi/Btn_chouka"};
constexpr WidgetAt<engine::Button> kBtnShangcheng{"Img_xiadi/Btn_shangcheng"};
constexpr WidgetAt<engine::Button> kBtnXuanxiang{"Img_xiadi/Btn_xuanxiang"};
constexpr WidgetAt<engine::ImageView> kImageXuanzhong0{"Img_xiadi/Image_xuanzhong_0"};
constexpr WidgetAt<engine::ImageView> kImageXuanzhong1{"Img_xiadi/Image_xuanzhong_1"};
constexpr WidgetAt<engine::ImageView> kImageXuanzhong2{"Img_xiadi/Image_xuanzhong_2"};
constexpr WidgetAt<engine::ImageView> kImageXuanzhong3{"Img_xiadi/Image_xuanzhong_3"};
constexpr WidgetAt<engine::ImageView> kImageXuanzhong4{"Img_xiadi/Image_xuanzhong_4"};
constexpr WidgetAt<engine::ImageView> kImageXuanzhong5{"Img_xiadi/Image_xuanzhong_5"};
constexpr WidgetAt<engine::ImageView> kImgTitle{"Img_title"};
constexpr WidgetAt<engine::Label> kLabName{"Img_title/Lab_name"};
constexpr WidgetAt<engine::LabelAtlas> kAtlasZhandouli{"Img_title/atlas_zhandouli"};
constexpr WidgetAt<engine::LabelAtlas> kAtlasShengming{"Img_title/atlas_shengming"};
constexpr WidgetAt<engine::Label> kLabXingdongli{"Img_title/Lab_xingdongli"};
constexpr WidgetAt<engine::ImageView> kImgXingdongli{"Img_title/Img_xingdongli"};
constexpr WidgetAt<engine::Label> kLabShijian{"Img_title/Lab_shijian"};
constexpr WidgetAt<engine::Label> kLabJinbi{"Img_title/Lab_jinbi"};
constexpr WidgetAt<engine::Label> kLabZuanshi{"Img_title/Lab_zuanshi"};
constexpr WidgetAt<engine::Label> kLabelLv{"Img_title/Image_lv/Label_lv"};
constexpr WidgetAt<engine::ImageView> kImageExp{"Img_title/Image_exp"};
}  // namespace

// Each widget that init binds is listed here, so a path changed in the tables or constants above
// must stay in step with this declaration.
const ScreenUses MainScene::kUses = {
    "MainScene",
    "gongyong/gongyong.csb",
    {
        kBtnShouye,       kBtnGushi,        kBtnQianghua,     kBtnChouka,       kBtnShangcheng,
        kBtnXuanxiang,    kImageXuanzhong0, kImageXuanzhong1, kImageXuanzhong2, kImageXuanzhong3,
        kImageXuanzhong4, kImageXuanzhong5, kImgTitle,        kLabName,         kAtlasZhandouli,
        kAtlasShengming,  kLabXingdongli,   kImgXingdongli,   kLabShijian,      kLabJinbi,
        kLabZuanshi,      kLabelLv,         kImageExp,
    },
    {},
    {},
};

engine::Scene* MainScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(SocketProtocolManager::create());
    // If create() gives null, the scene is still returned, with the dispatcher as its one child.
    if (MainScene* layer = create()) scene->addChild(layer, -11);
    return scene;
}

MainScene* MainScene::create() {
    return engine::createAutoreleased<MainScene>();
}

// The messages are matched by their text, so sender and observer must spell them alike. Messages
// 1, 8 and 21 switch the tab, 7, 20 and 31 lay an overlay, and 32 ends the guide.
MainScene::MainScene() : Screen(kUses) {
    observe("add_buydiamond_ani", &MainScene::addBuyDiamondAni);
    observe("MSG_XSYD_1", &MainScene::guanbixinshou1);
    observe("MSG_XSYD_7", &MainScene::guanbixinshou7);
    observe("MSG_XSYD_8", &MainScene::guanbixinshou8);
    observe("MSG_XSYD_20", &MainScene::guanbixinshou20);
    observe("MSG_XSYD_21", &MainScene::guanbixinshou21);
    observe("MSG_XSYD_31", &MainScene::guanbixinshou31);
    observe("MSG_XSYD_32", &MainScene::guanbixinshou32);
    observe("to_root_scene", &MainScene::changerToRootScene);
}

MainScene::~MainScene() {
    // Gives back the retain taken in init. The array is still null when init stopped before
    // creating it.
    if (highlights_) highlights_->release();
}

bool MainScene::init() {
    if (!Screen::init() || !buildLayout()) return false;
    using Handler = void (MainScene::*)(engine::Ref*, engine::TouchEventType);
    const Handler handlers[kTabCount] = {
        &MainScene::shouyeCallback, &MainScene::gushiCallback,      &MainScene::qianghuaCallback,
        &MainScene::choukaCallback, &MainScene::shangchengCallback, &MainScene::xuanxiangCallback,
    };
    highlights_ = engine::Array::create();
    // The member outlives this call, so the array is retained here and released once in the
    // destructor.
    highlights_->retain();
    for (int tab = 0; tab < kTabCount; ++tab) {
        tabs_[tab] = bind<engine::Button>(kTabButtons[tab]);
        // A null button keeps its entry in tabs_ but gets no listener.
        if (tabs_[tab]) tabs_[tab]->addTouchEventListener(this, handlers[tab]);
        // A missing highlight keeps its slot, so the index stays the tab number.
        engine::ImageView* highlight = bind<engine::ImageView>(kHighlights[tab]);
        // The cast gives both branches of the conditional one type, since ImageView* and Integer*
        // don't convert to each other.
        highlights_->addObject(highlight ? static_cast<engine::Ref*>(highlight)
                                         : engine::Integer::create(tab));
    }
    engine::ImageView* title = bind(kImgTitle);
    name_ = bind(kLabName);
    attack_ = bind(kAtlasZhandouli);
    hp_ = bind(kAtlasShengming);
    actionPoints_ = bind(kLabXingdongli);
    actionBar_ = bind(kImgXingdongli);
    timer_ = bind(kLabShijian);
    gold_ = bind(kLabJinbi);
    diamonds_ = bind(kLabZuanshi);
    level_ = bind(kLabelLv);

    // The experience indicator takes the place of the picture in the layout.
    if (engine::ImageView* placeholder = bind(kImageExp)) {
        // The placeholder stays in the tree, hidden, and supplies position and z-order. The
        // indicator becomes a child of the same title image, so the position holds in the same
        // coordinates.
        placeholder->setVisible(false);
        experience_ =
            engine::ProgressTimer::create(engine::Sprite::createWithSpriteFrameName("tt_exp.png"));
        if (experience_) {
            experience_->setType(engine::ProgressTimer::Type::Radial);
            experience_->setReverseDirection(true);
            experience_->setPosition(placeholder->getPosition());
            title->addChild(experience_, placeholder->getZOrder());
        }
    }

    // The first body is created here and not through switchTab, which would return at once because
    // currentTab_ is already kHome.
    currentTab_ = kHome;
    showXuanzhongbg(kHome);
    if (kTabScreens[kHome])
        if ((body_ = kTabScreens[kHome]())) addChild(body_);

    TovaData* data = TovaData::getCData();
    if (data->musicOn)
        engine::AudioEngine::getInstance()->playBackgroundMusic("music/mbg.mp3", true);
    // Fills the labels at once; otherwise the layout's own texts would show until the first tick a
    // second later.
    updateUIPerSec(0);
    schedule(&MainScene::updateUIPerSec, 1.0f);
    // During the guide the delayed call only sets signInHeld_, and guanbixinshou32 opens the
    // pop-up later.
    if (data->loginPrizeTaken == 0) scheduleOnce(&MainScene::addLoginPrizeLayer, 2.0f);
    // The overlay lies over the draw tab and gets that tab's own callback, so a touch passed on by
    // it does what the button does.
    if (data->isXinshou) addGuide(1, tabs_[kDraw], &MainScene::choukaCallback);
    return true;
}

// A press reports several touch phases; acting on Ended alone makes one press switch once. The
// five callbacks below follow the same pattern with their own tab.
void MainScene::shouyeCallback(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) switchTab(kHome);
}
void MainScene::gushiCallback(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) switchTab(kStory);
}
void MainScene::qianghuaCallback(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) switchTab(kEnhance);
}
void MainScene::choukaCallback(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) switchTab(kDraw);
}
void MainScene::shangchengCallback(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) switchTab(kShop);
}
void MainScene::xuanxiangCallback(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) switchTab(kOptions);
}

// Choosing the current tab changes nothing, so its screen keeps its state. Going from kHome (0) to
// kDraw (3) removes the home screen and any overlay, creates and adds ChoukaWai, and shows
// highlight 3. The removal must come first, because body_ is overwritten by the new screen. If the
// factory gives null, body_ stays null but the tab still counts as current.
void MainScene::switchTab(int tab) {
    if (tab == currentTab_) return;
    removeLayers();
    if (kTabScreens[tab])
        if ((body_ = kTabScreens[tab]())) addChild(body_);
    currentTab_ = tab;
    showXuanzhongbg(tab);
}

// Sets each slot rather than just the old and the new one, so the result doesn't depend on what
// was visible before. The highlights_ test makes the loop do nothing while the array doesn't
// exist.
void MainScene::showXuanzhongbg(int tab) {
    for (int i = 0; i < kTabCount && highlights_; ++i)
        if (auto* highlight = highlights_->at<engine::ImageView>(static_cast<size_t>(i)))
            highlight->setVisible(i == tab);
}

void MainScene::removeLayers() {
    // Looping over the addresses of the members lets one body both remove the layer and reset the
    // pointer. A layer that isn't a child of this one is only forgotten, not removed.
    for (engine::Layer** layer : {&body_, &guide_}) {
        if (*layer && (*layer)->getParent() == this) removeChild(*layer, true);
        *layer = nullptr;
    }
}

void MainScene::updateUIPerSec(float /*dt*/) {
    TovaData* data = TovaData::getCData();
    BaseInfo* b = data->playerInfo->baseInfo;
    // Without baseInfo the whole refresh is skipped, the action-point tick included.
    if (!b) return;
    name_->setText(b->nick);
    attack_->setText(number(b->deckAttack));
    hp_->setText(number(b->deckHp));
    actionPoints_->setText(number(b->bction));
    level_->setText(number(b->playerLv));
    if (experience_) {
        // playerNeedExp counts what is still missing, so the total is the sum of both: 30 held and
        // 90 missing give 120, and 30 * 100 / 120 is 25 percent.
        const float total = static_cast<float>(b->playerExp) + static_cast<float>(b->playerNeedExp);
        // No percentage can be formed without a total: the indicator stays empty.
        const float percent = total > 0 ? b->playerExp * 100.0f / total : 0.0f;
        // The 0.1 second run ends well before the next tick starts another.
        experience_->runAction(engine::ProgressTo::create(0.1f, percent));
    }
    // A maximum of 0 would divide by zero, so the bar then keeps its last scale. The cast forces
    // float division: 45 of 60 gives 0.75, where integers would give 0.
    if (data->maxActionPoints > 0)
        actionBar_->setScaleX(static_cast<float>(b->bction) / data->maxActionPoints);

    const TovaData::ActionPointTimer clock = data->tickActionPoints();
    timer_->setVisible(clock.shown);
    // A negative count leaves the old text in place. 125 seconds give 125 / 60 = 2 and 125 % 60 =
    // 5, shown as 02:05.
    if (clock.seconds >= 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", clock.seconds / 60, clock.seconds % 60);
        timer_->setText(text);
    }
    diamonds_->setText(number(b->diamond));
    gold_->setText(number(b->money));
}

void MainScene::addLoginPrizeLayer(float /*dt*/) {
    // The guide leads from tab to tab over its own overlays: a pop-up opened meanwhile would
    // cover a step's screen or be buried under the next tab's, so it waits for the guide's end.
    if (TovaData::getCData()->isXinshou) {
        // Only noted here: nothing schedules the call again, so the end of the guide has to make
        // it.
        signInHeld_ = true;
        return;
    }
    signInHeld_ = false;
    if (engine::Layer* signIn = kSignInScreen()) addChild(signIn);
}

void MainScene::cleanSelf() {
    // The tag stands in for a stored pointer to the diamond; addBuyDiamondAni sets it and calls
    // this as its last action.
    removeChildByTag(kPurchaseTag, true);
}

void MainScene::addBuyDiamondAni(engine::Ref* count) {
    // The count arrives as a plain Ref, so its type is checked at run time. Anything but an
    // Integer, null included, is shown as 0.
    auto* bought = dynamic_cast<engine::Integer*>(count);
    engine::ImageView* diamond =
        engine::ImageView::create("sc_diamond.png", engine::TextureSource::Frame);
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    diamond->setPosition(engine::Vec2(win.width / 2, win.height / 2));
    const engine::Vec2 at = diamond->getPosition();
    engine::LabelBMFont* label = engine::LabelBMFont::create(
        number(bought ? bought->getValue() : 0), "fonts/futura-48.fnt", 35);
    label->setPosition(engine::Vec2(at.x, at.y + diamond->getSize().height));
    diamond->addChild(label);
    addChild(diamond, 999, kPurchaseTag);
    // Starts enlarged, so that the ScaleTo shrinks it to normal size while it fades in. The whole
    // run takes 0.2 + 0.3 + 0.5 + 0.2 = 1.2 seconds. In a window of 960 by 640 the diamond starts
    // at (480, 320) and flies to (720, 627.2).
    diamond->setScale(1.5f);
    diamond->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::FadeIn::create(0.2f), engine::ScaleTo::create(0.2f, 1.0f)),
        engine::DelayTime::create(0.3f),
        engine::EaseIn::create(
            engine::MoveTo::create(0.5f, engine::Vec2(0.75f * win.width, 0.98f * win.height)),
            0.7f),
        engine::FadeOut::create(0.2f), engine::CallFunc::create([this] { cleanSelf(); })));
}

void MainScene::addGuide(int step, engine::Button* button,
                         void (MainScene::*handler)(engine::Ref*, engine::TouchEventType)) {
    // The earlier overlay is lifted before guide_ is overwritten, since its pointer would be lost
    // otherwise. The lambda joins this object to the member pointer, so the overlay can call a tab
    // handler as a plain function.
    Xinshouyindao::lift(this, guide_);
    guide_ = Xinshouyindao::layOver(
        this, button,
        [this, handler](engine::Ref* sender, engine::TouchEventType type) {
            (this->*handler)(sender, type);
        },
        step);
}

void MainScene::guanbixinshou1(engine::Ref*) {
    // If the overlay's touch has already switched through choukaCallback, the tab is kDraw and
    // nothing more happens.
    if (currentTab_ != kDraw) switchTab(kDraw);
}
void MainScene::guanbixinshou7(engine::Ref*) {
    addGuide(7, tabs_[kStory], &MainScene::gushiCallback);
}
void MainScene::guanbixinshou8(engine::Ref*) {
    if (currentTab_ != kStory) switchTab(kStory);
}
void MainScene::guanbixinshou20(engine::Ref*) {
    addGuide(20, tabs_[kEnhance], &MainScene::qianghuaCallback);
}
void MainScene::guanbixinshou21(engine::Ref*) {
    if (currentTab_ != kEnhance) switchTab(kEnhance);
}
void MainScene::guanbixinshou31(engine::Ref*) {
    // Message 31 lays the overlay of step 32, unlike messages 7 and 20, whose numbers equal their
    // step.
    addGuide(32, tabs_[kEnhance], &MainScene::qianghuaCallback);
}
void MainScene::guanbixinshou32(engine::Ref*) {
    Xinshouyindao::lift(this, guide_);
    // The flag must be cleared before the held pop-up is asked for; with it still set,
    // addLoginPrizeLayer would only hold the request again.
    TovaData::getCData()->isXinshou = false;
    if (signInHeld_) addLoginPrizeLayer(0);
}

void MainScene::changerToRootScene(engine::Ref*) {
    StartScene::comeBack();
}

}  // namespace tova
