#include "home/Shouye.h"

#include <array>
#include <cstdio>

#include "base/Array.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "home/Zhongzhuanzhan.h"
#include "scene/Armature.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#if __has_include("cards/KazubianchengNew.h")
#include "cards/KazubianchengNew.h"
// Defined only when the editor's header can be found, so the tab also builds without it; a tap on
// a deck card then does nothing.
#define TOVA_HAS_DECK_EDITOR 1
#endif

namespace tova {

namespace {
const char* const kDeckPaths[5] = {
    "PanCard/Btn_card1", "PanCard/Btn_card2", "PanCard/Btn_card3",
    "PanCard/Btn_card4", "PanCard/Btn_card5",
};

constexpr WidgetAt<engine::Layout> kPanHuodong{"PanHuodong"};
constexpr WidgetAt<engine::Layout> kPanCard{"PanCard"};
constexpr WidgetAt<engine::Button> kBtnCard1{"PanCard/Btn_card1"};
constexpr WidgetAt<engine::Button> kBtnCard2{"PanCard/Btn_card2"};
constexpr WidgetAt<engine::Button> kBtnCard3{"PanCard/Btn_card3"};
constexpr WidgetAt<engine::Button> kBtnCard4{"PanCard/Btn_card4"};
constexpr WidgetAt<engine::Button> kBtnCard5{"PanCard/Btn_card5"};
constexpr WidgetAt<engine::Button> kBtnHuodong{"Btn_huodong"};
constexpr WidgetAt<engine::Button> kButtonZhongzhuanzhan{"Button_zhongzhuanzhan"};
constexpr WidgetAt<engine::ImageView> kImageNew{"Button_zhongzhuanzhan/Image_new"};
}  // namespace

const ScreenUses Shouye::kUses = {
    "Shouye",
    "shouye/shouye.csb",
    {
        kPanHuodong,
        kPanCard,
        kBtnCard1,
        kBtnCard2,
        kBtnCard3,
        kBtnCard4,
        kBtnCard5,
        kBtnHuodong,
        kButtonZhongzhuanzhan,
        kImageNew,
    },
    {},
    {},
};

Shouye* Shouye::create() {
    return engine::createAutoreleased<Shouye>();
}

Shouye::Shouye() : Screen(kUses) {
    observe("refresh_kazu", &Shouye::wait4RefreshKazu);
}

Shouye::~Shouye() {
    // Balances the retain in init; the pointer is still null when init stopped before creating the
    // array.
    if (deckButtons_) deckButtons_->release();
}

bool Shouye::init() {
    if (!Screen::init()) return false;
    deckButtons_ = engine::Array::create();
    deckButtons_->retain();
    if (!buildLayout()) return false;
    bind(kPanHuodong);
    bind(kPanCard);
    if (auto* activities = bind(kBtnHuodong)) activities->setVisible(false);
    transit_ = bind(kButtonZhongzhuanzhan);
    transit_->addTouchEventListener(this, &Shouye::zzzTouch);
    newMark_ = bind(kImageNew);

    const std::array<CardInfo, 5> deck = TovaData::getCData()->getKazuFromCardBag();
    for (int slot = 0; slot < 5; ++slot) {
        auto* button = bind<engine::Button>(kDeckPaths[slot]);
        if (!button) continue;
        auto* card = dynamic_cast<TovaCardBtn*>(button);
        if (card && deck[slot].id != -1) card->initUI(deck[slot]);
        button->addTouchEventListener([this](engine::Ref* sender, engine::TouchEventType type) {
            if (type == engine::TouchEventType::Ended) kazuTouch(sender);
        });
        deckButtons_->addObject(button);
    }

    if (engine::Widget* root = layoutRoot()) {
        engine::ArmatureDataManager::getInstance()->addArmatureFileInfo(
            "hero/hero0.pvr.ccz", "hero/hero0.plist", "hero/hero.csb");
        engine::Armature* hero = engine::Armature::create("hero");
        hero->getAnimation()->play("hero_daiji");
        const engine::Size window = engine::Director::getInstance()->getWinSize();
        hero->setPosition(engine::Vec2(0.5f * window.width, 0.25f * window.height));
        root->addChild(hero);
    }
    showNewZZZicon(0);
    schedule(&Shouye::showNewZZZicon, 1.0f);
    return true;
}

void Shouye::kazuTouch(engine::Ref*) {
#ifdef TOVA_HAS_DECK_EDITOR
    if (auto* editor = KazubianchengNew::create()) addChild(editor, kDeckEditorZOrder);
#endif
}

void Shouye::zzzTouch(engine::Ref*, engine::TouchEventType type) {
    const float scale = type == engine::TouchEventType::Began ? 3.1f : 1.0f;
    if (type != engine::TouchEventType::Moved)
        for (engine::Node* child : transit_->getChildren()) child->setScale(scale);
    if (type == engine::TouchEventType::Ended)
        if (Zhongzhuanzhan* station = Zhongzhuanzhan::create()) addChild(station);
}

void Shouye::showNewZZZicon(float) {
    const PlayerInfo* player = TovaData::getCData()->playerInfo;
    newMark_->setVisible(player && !player->transits.empty());
}

void Shouye::wait4RefreshKazu(engine::Ref*) {
    refreshKazuCards();
}

void Shouye::refreshKazuCards() {
    const TovaData* data = TovaData::getCData();
    const BaseInfo* base = data->playerInfo ? data->playerInfo->baseInfo : nullptr;
    // Without a character record there are no slot numbers to read, so the buttons keep their
    // pictures.
    if (!base || !deckButtons_) return;
    for (size_t slot = 0; slot < deckButtons_->count() && slot < 5; ++slot) {
        auto* button = deckButtons_->at<engine::Button>(slot);
        if (!button) continue;
        const int seq = base->cardgroup[slot];
        // The deck group holds card sequence numbers, not card ids; -1 is an empty slot and gets
        // the blank picture, which comes from the loaded frames, while the card pictures are
        // separate files.
        if (seq == -1) {
            button->loadTextures("kapai_xiao.png", "", "", engine::TextureSource::Frame);
            continue;
        }
        const CardInfo card = data->getOneCardBySeq(seq);
        // The longest name needs 29 bytes: 11 for the folder, up to 11 for the number, 6 for the
        // ending and the closing zero.
        char file[40];
        std::snprintf(file, sizeof file, "card/small/%d_s.png", tovaGetCardId(card.id));
        button->loadTextures(file, file, "", engine::TextureSource::File);
        if (auto* drawn = dynamic_cast<TovaCardBtn*>(button)) drawn->initUI(card);
    }
}

}  // namespace tova
