/*
 * Runs the battle screen: it builds the widgets, turns touches and timers into calls on core_,
 * which holds the rules, and animates what the core reports. After init() the opening swings the
 * card fan in, and from then on each stage of a turn is started by the callback that ends the
 * previous animation. A player turn opens when its banner ends and the countdown starts; a card,
 * the friend card or an expired timer closes it. luojiPanding() then picks the monsters' banner,
 * the next monster or the result, and monsterAttackStart() leads back to nextPlayerTurn() when no
 * monster is left to strike. placed_ ties the board slots of the current deal to their buttons,
 * and dragSlot_ and friendFiring_ keep two player actions from overlapping.
 */
#include "battle/Zhandou.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "actions/Eases.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Value.h"
#include "battle/ChainSteps.h"
#include "battle/Zhandoujieguo.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "net/SocketProtocolManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scene/Armature.h"
#include "scene/ArmatureDataManager.h"
#include "scene/ClippingNode.h"
#include "scene/Director.h"
#include "scene/DrawNode.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "story/ConversationLayer.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LayoutAnimation.h"
#include "ui/LoadingBar.h"

namespace tova {

namespace {

const char* const kAnimationSet = "zhandou.csb";
const char* const kSkillNames = "skillname/skillname0.plist";
// Name prefixes of three sets of nine anchor points on the card panel; the point number is
// appended, so "Point_up" and 3 give "Point_up3". Cards rest at the first set, combo partners rise
// to the second, and new cards are dealt to the third.
const char* const kFanTable = "Point_";
const char* const kUpTable = "Point_up";
const char* const kCrowdTable = "Point_crowd";

// The armatures loaded with the scene; the attack armatures are loaded when they play.
const char* const kSceneArmatures[] = {"miaozhunjing", "suduxian", "shuaguang"};

constexpr float kReleaseLine = 0.3f;  // of the window height
// Tolerance for the float comparison with the release line: a touch exactly on the line counts as
// below it.
constexpr float kLineMargin = 1e-7f;
constexpr int kHiddenMarkZ = -30;
constexpr int kHiddenRangeZ = -29;
const engine::Size kCardSize(114, 152);

// Both macros paste string literals at compile time, so the argument has to be a literal and not
// one of the constants above.
#define TOVA_ANCHORS(table)                                                 \
    {table "1", WidgetKind::Widget}, {table "2", WidgetKind::Widget},       \
        {table "3", WidgetKind::Widget}, {table "4", WidgetKind::Widget},   \
        {table "5", WidgetKind::Widget}, {table "6", WidgetKind::Widget},   \
        {table "7", WidgetKind::Widget}, {table "8", WidgetKind::Widget}, { \
        table "9", WidgetKind::Widget                                       \
    }

// The picture and bar paths must stay the same as those bindWidgets() puts together for the same
// number.
#define TOVA_ENEMY(n)                                                                       \
    {"Enemy_" #n, WidgetKind::Layout}, {"Enemy_" #n "/Img_image", WidgetKind::ImageView}, { \
        "Enemy_" #n "/Xuetiaobg/Xuetiao", WidgetKind::ImageView                             \
    }

// A notification carries an object, so the number travels wrapped in an Integer and the receiver
// has to unwrap it.
void post(const char* name, int number) {
    engine::NotificationCenter::getInstance()->postNotification(name,
                                                                engine::Integer::create(number));
}

// Chapters 2 and 4 share a picture; 1 and any value not listed get the default, so there is a
// background for every number.
const char* backgroundFor(int32_t jie) {
    switch (jie) {
        case 2:
        case 4:
            return "zdbg/1281.png";
        case 3:
            return "zdbg/1282.png";
        default:
            return "zdbg/1280.png";
    }
}

// Each path is written once with its widget type and serves both the kUses list and bindWidgets(),
// so the two cannot drift apart.
constexpr WidgetAt<engine::ImageView> kImgBg{"Img_bg"};
constexpr WidgetAt<engine::ImageView> kImageXiadiBg{"Image_xiadi_bg"};
constexpr WidgetAt<engine::LoadingBar> kPrgTime{"Image_xiadi_bg/Prg_time"};
constexpr WidgetAt<engine::LoadingBar> kPrgHp{"Image_xiadi_bg/Prg_hp"};
constexpr WidgetAt<engine::Layout> kPanelCard1{"Image_xiadi_bg/Panel_card_1"};
constexpr WidgetAt<engine::ImageView> kImageFriend{"Image_friend"};
constexpr WidgetAt<engine::ImageView> kImageFriendGuang{"Image_friend/Image_friend_guang"};
constexpr WidgetAt<engine::ImageView> kImageNon{"Image_friend/Image_non"};
constexpr WidgetAt<engine::ImageView> kImageChilun{"Image_friend/Image_chilun"};
constexpr WidgetAt<engine::ImageView> kImageFriendBg{"Image_friend/Image_friend_bg"};
constexpr WidgetAt<engine::Label> kLabelHuihe{"Image_friend/Label_huihe"};
constexpr WidgetAt<engine::Button> kButtonFriend{"Image_friend/Button_friend"};
}  // namespace

// The widgets and animations this screen relies on. readAnchors() dereferences the result of
// looking its paths up here, so all 27 anchor points have to stay listed.
const ScreenUses Zhandou::kUses = {
    "Zhandou",
    "zhandou/zhandou.csb",
    {
        kImgBg,
        kImageXiadiBg,
        kPrgTime,
        kPrgHp,
        kPanelCard1,
        TOVA_ANCHORS("Image_xiadi_bg/Panel_card_1/Point_"),
        TOVA_ANCHORS("Image_xiadi_bg/Panel_card_1/Point_up"),
        TOVA_ANCHORS("Image_xiadi_bg/Panel_card_1/Point_crowd"),
        kImageFriend,
        kImageFriendGuang,
        kImageNon,
        kImageChilun,
        kImageFriendBg,
        kLabelHuihe,
        kButtonFriend,
        TOVA_ENEMY(0),
        TOVA_ENEMY(1),
        TOVA_ENEMY(2),
    },
    {},
    {"daiji", "friendok", "friendover"},
};

#undef TOVA_ANCHORS
#undef TOVA_ENEMY

// The protocol manager lies at the default order and the battle above it at 1. If the layer cannot
// be created, the scene is still returned, holding just the manager.
engine::Scene* Zhandou::scene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(SocketProtocolManager::create());
    if (Zhandou* layer = Zhandou::create()) scene->addChild(layer, 1);
    return scene;
}

Zhandou* Zhandou::create() {
    return engine::createAutoreleased<Zhandou>();
}

Zhandou::~Zhandou() {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSkillNames);
    engine::LayoutAnimationManager::getInstance()->purge();
}

// The observers are in place before init() runs, so the end of the opening conversation that
// init() may start already has a receiver.
Zhandou::Zhandou() : Screen(kUses) {
    observe("conversation_over_timing_2", &Zhandou::startOpening);
    observe("conversation_over_timing_4", &Zhandou::closingOver);
    observe("MSG_XSYD_13", &Zhandou::guideDone);
    observe("88998899", &Zhandou::guideCard);
}

// The order matters: the window size goes to the core in initData(), the core's data decides the
// monsters and the deal, and the widgets must be bound before anything below touches them.
bool Zhandou::init() {
    if (!Screen::init()) return false;
    win_ = engine::Director::getInstance()->getWinSize();
    initData();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSkillNames);

    auto* armatures = engine::ArmatureDataManager::getInstance();
    for (const char* name : kSceneArmatures) {
        const std::string base = std::string(name) + "/" + name;
        armatures->addArmatureFileInfo(base + "0.pvr.ccz", base + "0.plist", base + ".csb");
    }
    for (int m = 0; m < BattleCore::kMonsterCount; ++m) {
        engine::Armature* reticle = engine::Armature::create("miaozhunjing");
        reticle->getAnimation()->play("miaozhunjing", -1, 1);
        addChild(reticle, kHiddenMarkZ, kReticleTagBase + m);
        reticles_[static_cast<size_t>(m)] = reticle;
    }

    if (!buildLayout()) return false;
    bindWidgets();
    background_->loadTexture(backgroundFor(TovaData::getCData()->curJieId));
    if (engine::Widget* root = layoutRoot()) {
        player_ = engine::Layout::create();
        player_->setName("Player_0");
        player_->setTag(kPlayerTag);
        // The place is chosen as a share of the window, centred and 35 % up, and then converted
        // because the node lives in the layout root's space.
        player_->setPosition(toSpace(root, engine::Vec2(0.5f * win_.width, 0.35f * win_.height)));
        root->addChild(player_);
        rangeMarker_ = engine::Sprite::createWithSpriteFrameName("fanwei.png");
        // With the anchor on the top edge, the doubled height extends away from that edge and
        // leaves it where it is.
        rangeMarker_->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        rangeMarker_->setScaleY(2);
        root->addChild(rangeMarker_, kHiddenRangeZ);
    }
    // The fan starts half a turn away; startOpening() turns it on to -360, which is upright again.
    fan_->setRotation(-180);
    friendHome_ = friendPanel_->getPosition();
    // The designed position is saved before the panel is parked 400 units to the right;
    // startOpening() slides it back to friendHome_.
    friendPanel_->setPositionX(friendHome_.x + 400);
    friendButton_->addTouchEventListener([this](engine::Ref* sender, engine::TouchEventType type) {
        if (type == engine::TouchEventType::Ended) friendTouch(sender);
    });
    if (core_.friendPresent()) {
        friendCover_->setVisible(false);
        engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimationSet, "daiji");
    }
    // Must precede shengchengCard(), which places the new buttons at the crowd anchors read here.
    readAnchors();
    resetMonsters();
    shengchengCard();

    // With a conversation, the opening waits for its end notification; without one, nothing would
    // ever post it, so the opening starts directly.
    if (!ConversationLayer::openForStage(this, 2, "conversation_over_timing_2")) startOpening();
    return true;
}

void Zhandou::bindWidgets() {
    background_ = bind(kImgBg);
    bottomPanel_ = bind(kImageXiadiBg);
    timeBar_ = bind(kPrgTime);
    hpBar_ = bind(kPrgHp);
    fan_ = bind(kPanelCard1);
    friendPanel_ = bind(kImageFriend);
    bind(kImageFriendGuang);
    friendCover_ = bind(kImageNon);
    bind(kImageChilun);
    bind(kImageFriendBg);
    cooldownLabel_ = bind(kLabelHuihe);
    friendButton_ = bind(kButtonFriend);
    for (int m = 0; m < BattleCore::kMonsterCount; ++m) {
        const std::string enemy = "Enemy_" + std::to_string(m);
        const size_t i = static_cast<size_t>(m);
        enemies_[i] = bind<engine::Layout>(enemy.c_str());
        monsterPictures_[i] = bind<engine::ImageView>((enemy + "/Img_image").c_str());
        monsterBars_[i] = bind<engine::ImageView>((enemy + "/Xuetiaobg/Xuetiao").c_str());
        if (enemies_[i]) enemies_[i]->setTag(kEnemyTagBase + m);
    }
}

// Copies position, rotation and z-order of the layout's points once, so later moves need no widget
// look-up. Point numbers run from 1 and the arrays from 0: "Point_up3" lands in upAnchors_[2]. A
// point that is not found leaves its entry at the default.
void Zhandou::readAnchors() {
    struct Table {
        const char* name;
        std::array<Anchor, 9>* anchors;
    };
    for (const Table& table : {Table{kFanTable, &fanAnchors_}, Table{kUpTable, &upAnchors_},
                               Table{kCrowdTable, &crowdAnchors_}}) {
        for (int i = 1; i <= 9; ++i) {
            const std::string path =
                std::string("Image_xiadi_bg/Panel_card_1/") + table.name + std::to_string(i);
            engine::Widget* point = lookUp(kUses.find(path)->path, WidgetKind::Widget);
            if (!point) continue;
            (*table.anchors)[static_cast<size_t>(i - 1)] =
                Anchor{point->getPosition(), point->getRotation(), point->getZOrder()};
        }
    }
}

// The index is a point number and is clamped to 1..9, so 0 gives the first point and 12 the last.
// Table names are compared by content, and any name other than the up and crowd prefixes gives the
// fan table.
const Zhandou::Anchor& Zhandou::anchor(const char* table, int index) const {
    const size_t i = static_cast<size_t>(std::clamp(index, 1, 9) - 1);
    if (std::string(table) == kUpTable) return upAnchors_[i];
    if (std::string(table) == kCrowdTable) return crowdAnchors_[i];
    return fanAnchors_[i];
}

// Spreads the cards evenly about the middle point 5, two points apart, starting at 6 - count: two
// cards take 4 and 6, four take 2, 4, 6 and 8. Zero or more than five gives an empty list.
// shengchengCard() indexes the result directly, so every count the board can reach needs a case
// here.
std::vector<int> Zhandou::anchorsFor(int count) {
    switch (count) {
        case 1:
            return {5};
        case 2:
            return {4, 6};
        case 3:
            return {3, 5, 7};
        case 4:
            return {2, 4, 6, 8};
        case 5:
            return {1, 3, 5, 7, 9};
        default:
            return {};
    }
}

void Zhandou::resetMonsters() {
    for (int m = 0; m < BattleCore::kMonsterCount; ++m) {
        const size_t i = static_cast<size_t>(m);
        if (monsterPictures_[i] && core_.monsterId(m) != -1) {
            char file[32];
            std::snprintf(file, sizeof file, "monster/%d.png", core_.monsterId(m));
            monsterPictures_[i]->loadTexture(file);
            monsterPictures_[i]->setOpacity(255);
        }
        if (monsterBars_[i]) monsterBars_[i]->setScaleX(1);
        if (enemies_[i]) {
            enemies_[i]->setOpacity(255);
            // At a hundredth of its size a monster is practically unseen until an action scales it
            // up, although the node is visible.
            enemies_[i]->setScale(0.01f);
            // A place the stage leaves empty has fallen from the start: nothing stands there.
            enemies_[i]->setVisible(!core_.monster(m).dead);
        }
        core_.setMonsterShown(m, !core_.monster(m).dead);
        // Places that are empty from the start count as already fallen; otherwise luojiPanding()
        // would play a fall for them after the player's first attack.
        fallen_[i] = core_.monster(m).dead;
    }
}

// --- rule operations ------------------------------------------------------------------------

void Zhandou::initData() {
    core_.setScreenWidth(win_.width);
    core_.initData();
    TovaData* data = TovaData::getCData();
    if (core_.isBossStage())
        data->playMusicFightBoss();
    else
        data->playMUsicFightXiaoguan();
}

void Zhandou::initMonsterData(int32_t wave) {
    core_.initMonsterData(wave);
}

// Replaces the buttons with those of a new deal. The old ones leave the fan before placed_ forgets
// them, because afterwards nothing here could find them.
void Zhandou::shengchengCard() {
    for (const Card& card : placed_) card.button->removeFromParentAndCleanup(true);
    placed_.clear();
    core_.shengchengCard();
    const BattleCore::Board& board = core_.board();
    int count = 0;
    for (const auto& card : board) count += card ? 1 : 0;
    const std::vector<int> places = anchorsFor(count);
    int k = 0;
    // k counts cards while slot counts board places, so gaps close up. Cards in slots 0, 2 and 3
    // take points 3, 5 and 7 and tags base + 0..2, but are named Btn_card1, Btn_card3 and
    // Btn_card4. placed_ ends up in ascending slot order, which the layout code relies on.
    for (int32_t slot = 0; slot < BattleCore::kBoardSlots; ++slot) {
        const auto& card = board[static_cast<size_t>(slot)];
        if (!card) continue;
        TovaCardBtn* button = TovaCardBtn::create();
        button->initUI(*card);
        button->setSize(kCardSize);
        button->setName("Btn_card" + std::to_string(slot + 1));
        // Untouchable until bannerEnded() opens the player's turn, since the deal happens while
        // the fan is still turning.
        button->setTouchEnabled(false);
        button->addTouchEventListener(this, &Zhandou::btnTouchEvent);
        const Anchor& at = anchor(kCrowdTable, places[static_cast<size_t>(k)]);
        button->setPosition(at.position);
        button->setRotation(at.rotation);
        fan_->addChild(button, at.zOrder, kCardTagBase + k);
        placed_.push_back(Card{slot, button});
        ++k;
    }
}

// Lets the core work out the combos of the hand, then marks each card that has one with an arrow.
// A card that already carries an arrow is skipped, so a repeated call does not stack them.
void Zhandou::madeZuheByRand() {
    core_.madeZuheByRand();
    const auto& combos = core_.comboTable();
    for (const Card& card : cardsInHand()) {
        if (!combos[static_cast<size_t>(card.slot)] || card.button->getChildByTag(kHintArrowTag))
            continue;
        engine::Sprite* arrow = engine::Sprite::createWithSpriteFrameName("zhishi.png");
        // The button's origin is its centre, so for a card 152 high this is about 111 up, some 35
        // above the top edge at 76.
        const engine::Vec2 start(0, 0.73f * card.button->getSize().height);
        arrow->setPosition(start);
        // The arrow drifts up and slightly left for 0.99 s, then jumps back to its start and
        // repeats.
        arrow->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::MoveBy::create(0.99f, engine::Vec2(-3.74f, 15)),
                                     engine::Place::create(start))));
        card.button->addChild(arrow, 0, kHintArrowTag);
    }
}

void Zhandou::fadeEnemy(const engine::Vec2& point) {
    core_.fadeEnemy(point.x);
}

// The core is updated first because the bar is scaled to the HP read afterwards: 150 of 600
// shrinks it to 0.25 of its width in half a second. An index outside the monsters has no bar to
// move.
void Zhandou::xuetiaoReduce(int32_t monster) {
    core_.xuetiaoReduce(monster);
    engine::ImageView* bar = monster >= 0 && monster < BattleCore::kMonsterCount
                                 ? monsterBars_[static_cast<size_t>(monster)]
                                 : nullptr;
    const BattleUnit& unit = core_.monster(monster);
    // maxHp is the divisor, so a unit with no HP to begin with is left out.
    if (bar && unit.maxHp > 0)
        bar->runAction(engine::ScaleTo::create(
            0.5f, static_cast<float>(unit.curHp) / static_cast<float>(unit.maxHp),
            bar->getScaleY()));
}

// Monsters already dead are passed over, so a group hit touches neither fallen ones nor empty
// places.
void Zhandou::quntixuetiaoReduce() {
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
        if (!core_.monster(m).dead) xuetiaoReduce(m);
}

// The core has the new HP at once, while the bar follows one point every 0.02 s: from 100 to 70
// takes 30 steps, about 0.6 s.
void Zhandou::playerxuetiaoReduce() {
    core_.playerxuetiaoReduce();
    hpTarget_ = core_.playerHpPercent();
    schedule([this](float dt) { drainPlayerHp(dt); }, "hp_drain", 0.02f);
}

// The bar can only go down; once it is at or below the target, the timer removes itself.
void Zhandou::drainPlayerHp(float /*dt*/) {
    if (hpBar_->getPercent() <= hpTarget_) {
        unschedule("hp_drain");
        return;
    }
    hpBar_->setPercent(hpBar_->getPercent() - 1);
}

void Zhandou::luojiPanding() {
    // Read before the core judges, so that it describes the attack just made; -1 stands for the
    // player's side.
    const bool playerAttacked = core_.attackerMonster() == -1;
    const BattleCore::Judgement judgement = core_.luojiPanding();
    // Only the player's attacks can fell monsters. fallen_ separates those that died just now from
    // those whose fall has been dealt with.
    if (playerAttacked)
        for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
            if (core_.monster(m).dead && !fallen_[static_cast<size_t>(m)]) fallMonster(m);
    // Each judgement starts the next stage of the battle. A case without a follow-up would leave
    // the screen waiting, as no timer is running at this point.
    switch (judgement) {
        case BattleCore::Judgement::MonstersTurn:
            playStartAni(engine::Integer::create(kBannerMonsters));
            break;
        case BattleCore::Judgement::NextMonster:
            monsterAttackStart();
            break;
        case BattleCore::Judgement::Win:
        case BattleCore::Judgement::Loss:
            displayZhandoujieguo();
            break;
    }
}

// The core names the next monster to strike, or -1 when all have had their go, which hands the
// turn back to the player.
void Zhandou::monsterAttackStart() {
    const int32_t monster = core_.monsterAttackStart();
    if (monster == -1) {
        nextPlayerTurn();
        return;
    }
    setCardsEnabled(false);
    monsterStrike(monster);
}

// Runs once a second during the player's turn. When the time is up, the turn passes to the
// monsters without an attack, and the timer is unscheduled first so that it cannot expire twice.
void Zhandou::reduceJishitiao(float dt) {
    const BattleCore::TimerTick tick = core_.reduceJishitiao(dt);
    timeBar_->setPercent(tick.shownPercent);
    if (!tick.expired) return;
    unschedule(&Zhandou::reduceJishitiao);
    // A card still under the finger goes back to its place. Clearing dragSlot_ makes
    // btnTouchEvent() ignore the rest of that touch, so a late release cannot attack in the
    // monsters' turn.
    if (dragSlot_ != -1) {
        const int32_t slot = dragSlot_;
        dragSlot_ = -1;
        returnCard(slot);
    }
    removeHintArrows();
    removeAimMarks();
    setCardsEnabled(false);
    playStartAni(engine::Integer::create(kBannerMonsters));
}

// Called at the start of each player turn: a friend card that is ready shows its animation and
// loses the number, any other shows the rounds that remain.
void Zhandou::reduceFriendCardRound() {
    if (!core_.friendPresent()) return;
    const BattleCore::FriendRound round = core_.reduceFriendCardRound();
    if (round.ready) {
        engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimationSet, "friendok");
        cooldownLabel_->setVisible(false);
    } else if (cooldownLabel_) {
        cooldownLabel_->setText(std::to_string(round.remaining));
        cooldownLabel_->setVisible(true);
    }
}

void Zhandou::friendTouch(engine::Ref* /*sender*/) {
    // The friend card fires once, in the player's turn, while no card is held and it has cooled
    // down; the layout's cover and animations only show that.
    if (friendFiring_ || dragSlot_ != -1 || !core_.friendReady() || !core_.timerRunning() ||
        core_.phase() != BattleCore::Phase::PlayerTurn)
        return;
    friendFiring_ = true;
    // The timer must not run out while the release animation plays.
    unschedule(&Zhandou::reduceJishitiao);
    core_.stopTurnTimer();
    setCardsEnabled(false);
    // When the animation cannot play, its callback will not come; the card then fires directly, or
    // the turn would hang with its timer stopped.
    if (!engine::LayoutAnimationManager::getInstance()->playAnimation(
            kAnimationSet, "friendover", [this] { friendCardTouchover(); }))
        friendCardTouchover();
}

void Zhandou::friendCardTouchover() {
    if (!core_.friendCardTouchover()) {
        engine::log("Zhandou: the friend card could not fire");
        return;
    }
    cooldownLabel_->setText(std::to_string(core_.friendCooldown()));
    cooldownLabel_->setVisible(true);
    removeHintArrows();
    removeAimMarks();
    groupAttack();
}

// The flag lets the battle end once, however often the end is reported. A closing conversation, if
// the stage has one, delays the result until closingOver().
void Zhandou::displayZhandoujieguo() {
    if (resultShown_) return;
    resultShown_ = true;
    unschedule(&Zhandou::reduceJishitiao);
    setCardsEnabled(false);
    if (!ConversationLayer::openForStage(this, 4, "conversation_over_timing_4")) showResult();
}

void Zhandou::closingOver(engine::Ref* /*object*/) {
    showResult();
}

void Zhandou::showResult() {
    if (getChildByTag(kResultTag)) return;
    if (Zhandoujieguo* result = Zhandoujieguo::create())
        addChild(result, kResultZOrder, kResultTag);
}

// --- the opening and the turns ----------------------------------------------------------------

void Zhandou::startOpening(engine::Ref* /*object*/) {
    // Both init() and the conversation's notification lead here; a second run would play the
    // entrance again and start a second chain of turns.
    if (opened_) return;
    opened_ = true;
    // The steps hang on one another: the fan turns upright, the cards spread, the combo hints
    // appear, the background walks, and then the monsters enter. The friend panel slides in
    // alongside and nothing waits for it.
    auto swingIn = [this] {
        fan_->runAction(engine::Sequence::create(
            engine::EaseExponentialOut::create(engine::RotateTo::create(1.0f, -360)), call([this] {
                moveCardsTo(kFanTable, 0.15f, true, [this] {
                    madeZuheByRand();
                    backgroundWalk([this] { monstersEnter(); });
                });
            })));
        friendPanel_->runAction(engine::MoveTo::create(0.4f, friendHome_));
    };
    if (isStandIn(bottomPanel_)) {  // it runs no action: on at once
        swingIn();
        return;
    }
    const engine::Vec2 target =
        toSpace(bottomPanel_->getParent(), engine::Vec2(0.5f * win_.width, 0));
    bottomPanel_->runAction(
        engine::Sequence::create(engine::MoveTo::create(0.4f, target), call(swingIn)));
}

// Shows the banner of the side whose turn begins. A null object or any number other than
// kBannerMonsters means the player's banner.
void Zhandou::playStartAni(engine::Ref* object) {
    auto* number = dynamic_cast<engine::Integer*>(object);
    const int kind =
        number && number->getValue() == kBannerMonsters ? kBannerMonsters : kBannerPlayer;
    engine::Node* parent = layoutRoot() ? static_cast<engine::Node*>(layoutRoot()) : this;
    const char* frame = kind == kBannerMonsters ? "monsterkaichang.png" : "kaichang.png";
    const engine::Vec2 centre =
        toSpace(parent, engine::Vec2(0.5f * win_.width, 0.5f * win_.height));
    engine::Sprite* copies[2];
    for (int c = 0; c < 2; ++c) {
        copies[c] = engine::Sprite::createWithSpriteFrameName(frame);
        copies[c]->setPosition(centre);
        copies[c]->setScale(3);
        copies[c]->setOpacity(0);
        parent->addChild(copies[c], 50, c == 0 ? kBannerTagA : kBannerTagB);
    }
    // Builds new actions on each call, since the two copies run them separately and at different
    // times.
    auto scaleIn = [] {
        return engine::Spawn::create(engine::ScaleTo::create(0.2f, 1),
                                     engine::FadeIn::create(0.2f));
    };
    auto scaleOut = [] {
        return engine::Spawn::create(engine::ScaleTo::create(0.2f, 3),
                                     engine::FadeOut::create(0.2f));
    };
    // The first copy sets the pace: 0.2 + 1.1 + 0.2 s, so it ends at 1.5 s, removes both copies
    // and calls bannerEnded() once. The second starts 0.05 s later as an echo and is cut off just
    // before its own end.
    copies[0]->runAction(engine::Sequence::create(scaleIn(), call([this] { starSweep(); }),
                                                  wait(1.1f), scaleOut(),
                                                  call([this, parent, kind] {
                                                      parent->removeChildByTag(kBannerTagA);
                                                      parent->removeChildByTag(kBannerTagB);
                                                      bannerEnded(kind);
                                                  })));
    copies[1]->runAction(engine::Sequence::create(wait(0.05f), scaleIn(), wait(1.1f), scaleOut()));
}

void Zhandou::bannerEnded(int kind) {
    if (kind == kBannerMonsters) {
        monsterAttackStart();
        return;
    }
    // Allows the friend card again; the flag stays set from its touch until the next player turn
    // begins.
    friendFiring_ = false;
    setCardsEnabled(true);
    TovaData* data = TovaData::getCData();
    // On the first two turns of the guide, step 13 or 14 is posted to guideCard(). This has to
    // follow setCardsEnabled(true), which would otherwise switch back on the cards that the guide
    // locks.
    if (data->isXinshou && (core_.turn() == 1 || core_.turn() == 2))
        post("88998899", core_.turn() == 1 ? 13 : 14);
    reduceFriendCardRound();
    // The core's timer and the full bar come before the first tick. Card and friend touches both
    // ask for timerRunning(), so the player can act from here on.
    core_.startTurnTimer();
    timeBar_->setPercent(100);
    schedule(&Zhandou::reduceJishitiao, 1.0f);
}

// Gathers the remaining cards, turns the fan half away, deals anew and turns it back. The cards
// rotate while gathering only if one was played this turn. The two half turns add up to a full
// one, so the fan ends upright each time.
void Zhandou::nextPlayerTurn() {
    const bool played = cardsInHand().size() < placed_.size();
    moveCardsTo(kCrowdTable, 0.3f, played, [this] {
        fan_->runAction(engine::Sequence::create(
            engine::RotateBy::create(0.8f, -180), call([this] {
                shengchengCard();
                playStartAni(engine::Integer::create(kBannerPlayer));
                // The new hand is spread after about 0.2 + 1.0 + 0.15 = 1.35 s, just before the
                // banner ends at 1.5 s and makes the cards touchable.
                fan_->runAction(engine::Sequence::create(
                    wait(0.2f),
                    engine::EaseExponentialOut::create(engine::RotateBy::create(1.0f, -180)),
                    call([this] {
                        moveCardsTo(kFanTable, 0.15f, true, [this] { madeZuheByRand(); });
                    })));
            })));
    });
}

// --- cards ------------------------------------------------------------------------------------

TovaCardBtn* Zhandou::cardButton(int32_t slot) const {
    // A card that has been played is still found here until the next deal; null means that nothing
    // was dealt to the slot.
    for (const Card& card : placed_)
        if (card.slot == slot) return card.button;
    return nullptr;
}

// Keeps the slot order of placed_, so the position in this list is also the index into
// anchorsFor() for the same number of cards.
std::vector<Zhandou::Card> Zhandou::cardsInHand() const {
    std::vector<Card> hand;
    for (const Card& card : placed_)
        if (core_.isOnBoard(card.slot)) hand.push_back(card);
    return hand;
}

// Enabling skips cards that have left the board, because their buttons stay in placed_ until the
// next deal.
void Zhandou::setCardsEnabled(bool enabled) {
    for (const Card& card : placed_)
        card.button->setTouchEnabled(enabled && core_.isOnBoard(card.slot));
}

// Sends the hand to the points of one table, chosen by the number of cards still held, and calls
// `after` once at the end.
void Zhandou::moveCardsTo(const char* table, float duration, bool rotate,
                          std::function<void()> after) {
    const std::vector<Card> hand = cardsInHand();
    const std::vector<int> places = anchorsFor(static_cast<int>(hand.size()));
    // With no card to carry the callback, the layer waits the same time and calls it, so the turn
    // goes on even when the whole hand was used.
    if (hand.empty() || places.size() != hand.size()) {
        runAction(engine::Sequence::create(wait(duration), call(std::move(after))));
        return;
    }
    for (size_t k = 0; k < hand.size(); ++k) {
        const Anchor& at = anchor(table, places[k]);
        TovaCardBtn* button = hand[k].button;
        fan_->reorderChild(button, at.zOrder);
        engine::FiniteTimeAction* move = engine::MoveTo::create(duration, at.position);
        if (rotate)
            move = engine::Spawn::create(move, engine::RotateTo::create(duration, at.rotation));
        // All moves take equally long, so the last card alone can report the end for all of them.
        if (k + 1 == hand.size() && after)
            button->runAction(engine::Sequence::create(move, call(std::move(after))));
        else
            button->runAction(move);
    }
}

void Zhandou::closeRanks() {
    runAction(engine::Sequence::create(wait(0.2f),
                                       call([this] { moveCardsTo(kFanTable, 0.3f, true, {}); })));
}

// Follows one drag at a time: Began claims dragSlot_, and Moved and Ended are ignored for any
// other card.
void Zhandou::btnTouchEvent(engine::Ref* sender, engine::TouchEventType type) {
    auto* button = dynamic_cast<TovaCardBtn*>(sender);
    int32_t slot = -1;
    for (const Card& card : placed_)
        if (card.button == button) slot = card.slot;
    if (slot == -1) return;
    // The release line lies at 0.3 of the window height: in a window 960 high, a touch at y = 300
    // is above it and one at 280 is not.
    auto aboveLine = [this](const engine::Vec2& point) {
        return point.y - kReleaseLine * win_.height > kLineMargin;
    };
    switch (type) {
        case engine::TouchEventType::Began:
            // The core may say that the card is on the board while the turn is already closed, so
            // the timer and the friend card are checked as well.
            if (dragSlot_ != -1 || friendFiring_ || !core_.timerRunning() || !core_.isOnBoard(slot))
                return;
            dragSlot_ = slot;
            post("222222", 18);
            core_.selectCard(slot);
            return;
        case engine::TouchEventType::Moved: {
            if (slot != dragSlot_) return;
            const engine::Vec2 point = button->getTouchMovePos();
            button->setRotation(0);
            // The touch is in window coordinates and the button is a child of the fan, so the
            // point is converted before it is used as a position.
            button->setPosition(fan_->convertToNodeSpace(point));
            if (aboveLine(point)) {
                // The target is updated from the point before the marks are shown. Dropping below
                // the line takes the marks away and lowers the partners again.
                fadeEnemy(point);
                showAimMarks();
                raisePartners(true);
            } else {
                removeAimMarks();
                raisePartners(false);
            }
            return;
        }
        case engine::TouchEventType::Ended:
        case engine::TouchEventType::Canceled: {
            if (slot != dragSlot_) return;
            dragSlot_ = -1;
            const engine::Vec2 point = button->getTouchEndPos();
            // A cancelled touch never attacks, wherever it ends; like a release without a target
            // it falls through to returnCard().
            if (type == engine::TouchEventType::Ended && aboveLine(point)) {
                fadeEnemy(point);
                if (core_.target() != BattleCore::kTargetNone) {
                    cardAttack(slot);
                    return;
                }
            }
            returnCard(slot);
            return;
        }
    }
}

// Commits the held card. If the core refuses, the card goes back and the turn simply continues,
// because the countdown is not stopped until after that check.
void Zhandou::cardAttack(int32_t slot) {
    const bool single = core_.singleAttack();
    // Copied by value before startCardAttack(), so the partners shown are those chosen during the
    // drag, even if the core's selection changes in that call.
    const BattleCore::Mask partners = core_.selectedMask();
    if (!core_.startCardAttack()) {
        returnCard(slot);
        return;
    }
    unschedule(&Zhandou::reduceJishitiao);
    removeHintArrows();
    post("111111", 18);
    removeAimMarks();
    setCardsEnabled(false);
    comboSlot_ = slot;
    comboPartners_.clear();
    if (single) {
        // The button is hidden but not removed: placed_ still points to it until the next deal.
        if (TovaCardBtn* button = cardButton(slot)) button->setVisible(false);
        singleAttackShow();
        return;
    }
    for (int32_t p = 0; p < BattleCore::kBoardSlots; ++p) {
        if (partners[static_cast<size_t>(p)] != 1 || !cardButton(p)) continue;
        comboPartners_.push_back(p);
        removeShine(cardButton(p));
    }
    // Set directly, because raisePartners(false) would move the partners back into the fan just as
    // the combo is about to use them.
    raised_ = false;
    comboShow();
}

// Puts a card that was not played straight back at its resting point, without an animation, and
// undoes everything the drag has shown.
void Zhandou::returnCard(int32_t slot) {
    const std::vector<Card> hand = cardsInHand();
    const std::vector<int> places = anchorsFor(static_cast<int>(hand.size()));
    for (size_t k = 0; k < hand.size() && k < places.size(); ++k) {
        if (hand[k].slot != slot) continue;
        const Anchor& at = anchor(kFanTable, places[k]);
        hand[k].button->setPosition(at.position);
        hand[k].button->setRotation(at.rotation);
    }
    removeAimMarks();
    // Must come before clearSelection(): lowering reads the selected slot and the mask to know
    // which cards to put back.
    raisePartners(false);
    core_.clearSelection();
}

// Moved events arrive in a stream, so nothing happens unless the state changes. Raising takes a
// partner from its fan point to the up point of the same number: the second of five cards goes
// from "Point_3" to "Point_up3".
void Zhandou::raisePartners(bool raised) {
    if (raised == raised_) return;
    const int32_t selected = core_.selectedSlot();
    // A lone attack has no partners. raised_ stays false here, so a later move can still raise
    // them.
    if (raised && (selected == -1 || core_.singleAttack())) return;
    raised_ = raised;
    const std::vector<Card> hand = cardsInHand();
    const std::vector<int> places = anchorsFor(static_cast<int>(hand.size()));
    const BattleCore::Mask& mask = core_.selectedMask();
    for (size_t k = 0; k < hand.size() && k < places.size(); ++k) {
        // The held card follows the finger and must not be pulled to an anchor.
        if (mask[static_cast<size_t>(hand[k].slot)] != 1 || hand[k].slot == selected) continue;
        const Anchor& at = anchor(raised ? kUpTable : kFanTable, places[k]);
        hand[k].button->setPosition(at.position);
        hand[k].button->setRotation(at.rotation);
        if (raised)
            addShine(hand[k].button);
        else
            removeShine(hand[k].button);
    }
}

// Lays a moving gleam over a card, clipped to the card's rectangle so that it does not spill over
// its neighbours. A card that already has one is left alone.
void Zhandou::addShine(TovaCardBtn* button) {
    if (!button || button->getChildByTag(kShineClipTag)) return;
    const engine::Size size = button->getSize();
    engine::DrawNode* stencil = engine::DrawNode::create();
    stencil->drawSolidRect(engine::Vec2(-size.width / 2, -size.height / 2),
                           engine::Vec2(size.width / 2, size.height / 2),
                           engine::Color4F(1, 1, 1, 1));
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
    engine::Armature* shine = engine::Armature::create("shuaguang");
    shine->setAnchorPoint(engine::Vec2(0, 0));
    // The lower left corner relative to the card's centre: (-57, -76) for a card of 114 x 152.
    shine->setPosition(-size.width / 2, -size.height / 2);
    shine->getAnimation()->play("shuaguang", -1, 1);
    clip->addChild(shine, 110, kShineArmatureTag);
    button->addChild(clip, 111, kShineClipTag);
}

void Zhandou::removeShine(TovaCardBtn* button) {
    // The gleam is a child of the clipping node, so it goes with it.
    if (button) button->removeChildByTag(kShineClipTag);
}

void Zhandou::removeHintArrows() {
    for (const Card& card : placed_) card.button->removeChildByTag(kHintArrowTag);
}

// --- guide ------------------------------------------------------------------------------------

void Zhandou::guideCard(engine::Ref* object) {
    auto* number = dynamic_cast<engine::Integer*>(object);
    // A notification without a number counts as the first guided step.
    const int step = number ? number->getValue() : 13;
    // Without a card in board slot 2 there is nothing to point at: the turn is played freely.
    TovaCardBtn* card = cardButton(2);
    if (!card || getChildByTag(Xinshouyindao::kTag)) return;
    // Locks every card but the one pointed at. The overlay hands its touches to btnTouchEvent(),
    // so a guided drag goes through the same checks as a free one.
    for (const Card& placed : placed_) placed.button->setTouchEnabled(placed.button == card);
    Xinshouyindao::layOver(
        this, card, [this](engine::Ref* s, engine::TouchEventType t) { btnTouchEvent(s, t); }, step,
        Xinshouyindao::kBattleZOrder);
}

void Zhandou::guideDone(engine::Ref* /*object*/) {
    removeChildByTag(Xinshouyindao::kTag);
}

// --- helpers ----------------------------------------------------------------------------------

engine::Vec2 Zhandou::toSpace(engine::Node* node, const engine::Vec2& windowPoint) {
    return node ? node->convertToNodeSpace(windowPoint) : windowPoint;
}

// A node's position is given in its parent's space, so it is the parent that converts it. Without
// a node the window centre stands in, so effects still have a place to appear.
engine::Vec2 Zhandou::worldOf(engine::Node* node) const {
    if (!node) return engine::Vec2(0.5f * win_.width, 0.5f * win_.height);
    engine::Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace tova
