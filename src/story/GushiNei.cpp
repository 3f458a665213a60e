/*
 * Draws the stages of the place held in curZhangId and curJieId, in two modes on two tabs, and
 * opens the stage that is tapped. init loads both modes' rows and turns the layout's anchor
 * widgets into stored positions. updateFbModel compares the place with the player's progress and
 * has drawStage add each stage's roads, dots and button. A touched stage goes through
 * xiaoguanTouch to its conversation, if it has one, and then to openZhunbei. While isXinshou is
 * set, guide steps are laid over a button and later call the same touch handlers.
 */
#include "story/GushiNei.h"

#include <string>

#include "actions/IntervalActions.h"
#include "base/Array.h"
#include "base/Value.h"
#include "data/TableRow.h"
#include "data/TextUtils.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "story/ConversationLayer.h"
#include "story/StoryProgress.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LayoutAnimation.h"
#include "ui/Navigator.h"

namespace tova {

namespace {

const char* const kLayout = "gushi1/gushi1.csb";
const char* const kBackdrop = "mohubeijing/mohubeijing_gushi.csb";
const char* const kPathRoot = "img_di/panel_jiandan/img_jiandan_jieditu/panle_lujing/";
constexpr WidgetAt<engine::Layout> kPanel[2] = {{"img_di/panel_jiandan"}, {"img_di/panel_kunnan"}};
constexpr WidgetAt<engine::Layout> kPath[2] = {
    {"img_di/panel_jiandan/img_jiandan_jieditu/panle_lujing"},
    {"img_di/panel_kunnan/img_kunnan_jieditu/panle_lujing"}};
constexpr WidgetAt<engine::ImageView> kMap[2] = {
    {"img_di/panel_jiandan/img_jiandan_jieditu/img_jiandan_jieditu_di"},
    {"img_di/panel_kunnan/img_kunnan_jieditu/img_kunnan_jieditu_di"}};
constexpr WidgetAt<engine::Label> kDescription[2] = {
    {"img_di/panel_jiandan/img_shuomingdi/lab_shuoming"},
    {"img_di/panel_kunnan/img_shuomingdi/lab_shuoming"}};
constexpr WidgetAt<engine::Button> kTab[2] = {{"img_di/image_tou/Btn_jiandan"},
                                              {"img_di/image_tou/Btn_kunnan"}};
constexpr WidgetAt<engine::Button> kBack{"img_di/img_fanhui/Btn_fanhui"};
constexpr float kFadeIn = 0.7f;
// Roads lie one level below the dots and stage buttons, so their ends are covered where they meet.
constexpr int kRoadZ = 7;
constexpr int kStageZ = 8;
constexpr float kStageSize = 80;

// Builds the full layout path of an anchor: "point_" and 3 give the path root followed by
// "point_3".
std::string anchorPath(const char* kind, int index) {
    return std::string(kPathRoot) + kind + std::to_string(index);
}

const std::vector<WidgetUse>& widgetUses() {
    // The list below holds bare pointers into these strings, so they are static and live as long
    // as it does.
    static std::vector<std::string> anchorPaths;
    static const std::vector<WidgetUse> uses = [] {
        std::vector<WidgetUse> list = {
            kPanel[0],       kPanel[1],       kPath[0], kPath[1], kMap[0], kMap[1],
            kDescription[0], kDescription[1], kTab[0],  kTab[1],  kBack,
        };
        for (int i = 0; i < GushiNei::kAnchorCount; ++i)
            anchorPaths.push_back(anchorPath("point_", i));
        for (int i = 0; i < GushiNei::kCurveAnchorCount; ++i)
            anchorPaths.push_back(anchorPath("img_", i));
        // The pointers are taken in a second pass, once every path is in. A push_back can move the
        // strings to new storage, and a pointer taken earlier could then dangle.
        for (const std::string& path : anchorPaths)
            list.push_back({path.c_str(), WidgetKind::Widget});
        return list;
    }();
    return uses;
}

// The stage looks: normal and pressed picture by state, for ordinary and boss stages.
enum class Look { Current, Cleared, Locked };
// A cleared boss stage, for example, gets "boss_3.png" and "boss_4.png". A locked stage has the
// same picture for both, so a press shows no change.
std::pair<std::string, std::string> looksOf(Look look, bool boss) {
    const std::string kind = boss ? "boss_" : "putong_";
    switch (look) {
        case Look::Current:
            return {kind + "1.png", kind + "2.png"};
        case Look::Cleared:
            return {kind + "3.png", kind + "4.png"};
        case Look::Locked:
            break;
    }
    return {kind + "5.png", kind + "5.png"};
}

// Starts from full transparency, as FadeIn raises the opacity from there; a redraw therefore fades
// the whole path in again.
template <class W>
void fadeIn(W* node) {
    node->setOpacity(0);
    node->runAction(engine::FadeIn::create(kFadeIn));
}

}  // namespace

// widgetUses builds its list on the first call, so the list is ready whenever this static is
// initialised.
const ScreenUses GushiNei::kUses = {
    "GushiNei", kLayout, widgetUses(), {}, {"act_zhangkai"},
};

GushiNei* GushiNei::create() {
    return engine::createAutoreleased<GushiNei>();
}

// Releases what init retained. The entries are still null when init did not get that far.
GushiNei::~GushiNei() {
    for (engine::Array* rows : rows_)
        if (rows) rows->release();
}

GushiNei::GushiNei() : Screen(kUses) {
    observe("refresh_gushinei_xiaoguan", &GushiNei::refreshXiaoguan);
    observe("conversation_over_timing_1", &GushiNei::conversationOver);
    observe("MSG_XSYD_10", &GushiNei::guideStep10);
    observe("MSG_XSYD_18", &GushiNei::guideStep18);
    observe("MSG_XSYD_19", &GushiNei::guideStep19);
}

bool GushiNei::init() {
    if (!Screen::init()) return false;

    TovaData* data = TovaData::getCData();
    zhang_ = data->curZhangId;
    jie_ = data->curJieId;
    for (int mode = 0; mode < 2; ++mode) {
        rows_[mode] = data->getFbJieInfoById(zhang_, jie_, mode);
        // Retained for the life of the layer, because each tab change and refresh draws from these
        // rows again.
        rows_[mode]->retain();
    }

    if (!buildLayout()) return false;
    layoutRoot()->setTag(kRootTag);
    addBackdrop(kBackdrop);
    for (int mode = 0; mode < 2; ++mode) {
        panels_[mode] = bind(kPanel[mode]);
        paths_[mode] = bind(kPath[mode]);
        maps_[mode] = bind(kMap[mode]);
        descriptions_[mode] = bind(kDescription[mode]);
        tabs_[mode] = bind(kTab[mode]);
    }
    if (tabs_[0]) tabs_[0]->addTouchEventListener(this, &GushiNei::jiandanTouch);
    if (tabs_[1]) tabs_[1]->addTouchEventListener(this, &GushiNei::kunnanTouch);
    back_ = bind(kBack);
    onTouchEnded(back_, &GushiNei::fanhuiTouch);
    showTabs(0);

    // Both tabs share the normal tab's path layout; the anchors are kept as positions in it.
    for (int i = 0; i < kAnchorCount; ++i) {
        engine::Widget* anchor = bind<engine::Widget>(anchorPath("point_", i).c_str());
        // A missing anchor still takes its slot, with a zero position, so that later anchors keep
        // their numbers. Only positions are stored because updateFbModel removes the children of
        // the path panels, the anchor widgets among them.
        anchors_.push_back(anchor ? anchor->getPosition() : engine::Vec2());
    }
    for (int i = 0; i < kCurveAnchorCount; ++i) {
        engine::Widget* anchor = bind<engine::Widget>(anchorPath("img_", i).c_str());
        curveAnchors_.push_back(anchor ? anchor->getPosition() : engine::Vec2());
    }

    // Has to come after the anchors are read, since it empties the panels that hold them. It also
    // sets firstStage_, which the guide below needs.
    updateFbModel(0);
    engine::LayoutAnimationManager::getInstance()->playAnimation("gushi1.csb", "act_zhangkai");

    if (data->isXinshou && firstStage_) {
        guide_ = Xinshouyindao::layOver(
            this, firstStage_,
            [this](engine::Ref* sender, engine::TouchEventType type) {
                if (type == engine::TouchEventType::Ended) xiaoguanTouch(sender);
            },
            10);
    }
    return true;
}

// The chosen tab gets its own normal picture, and its panel alone is visible and open to touches.
// Widgets the layout lacks are skipped.
void GushiNei::showTabs(int mode) {
    for (int m = 0; m < 2; ++m) {
        const bool selected = m == mode;
        if (tabs_[m]) {
            tabs_[m]->loadTextureNormal(selected ? "fenye1.png" : "fenye2.png",
                                        engine::TextureSource::Frame);
            tabs_[m]->loadTexturePressed("fenye2.png", engine::TextureSource::Frame);
        }
        if (panels_[m]) {
            panels_[m]->setVisible(selected);
            panels_[m]->setEnabled(selected);
            panels_[m]->setTouchEnabled(selected);
        }
    }
}

void GushiNei::updateFbModel(int mode) {
    // Any mode other than 0 is taken as 1, which keeps the value usable as an index into the
    // two-element arrays.
    mode = mode == 0 ? 0 : 1;
    for (engine::Layout* path : paths_)
        if (path) path->removeAllChildrenWithCleanup(true);
    // The button it pointed to has just been removed with the panel's children; drawStage sets it
    // again with the first stage.
    firstStage_ = nullptr;
    showTabs(mode);

    engine::Array* rows = rows_[mode];
    const int count = static_cast<int>(rows->count());
    if (const engine::Ref* first = rows->objectAtIndex(0))
        if (descriptions_[mode]) descriptions_[mode]->setText(rowText(first, "desc"));
    if (maps_[mode]) maps_[mode]->loadTexture("diqu2.png", engine::TextureSource::Frame);

    const FbJindu reached = storyProgress(mode);
    // Number of the stage open now, counted from 1. With five stages, a place before the reached
    // one gives 6, so all are cleared; the reached place with guan 3 clears 1 and 2, opens 3 and
    // locks 4 and 5; a place after it leaves 0, which locks all.
    int current = 0;
    switch (storyPlace(zhang_, jie_, reached)) {
        case StoryPlace::Before:
            current = count + 1;
            break;
        case StoryPlace::At:
            current = reached.guan;
            break;
        case StoryPlace::After:
            break;
    }
    for (int j = 1; j <= count; ++j) drawStage(mode, rows->objectAtIndex(j - 1), j, current);
    // Remembered for refreshXiaoguan, which redraws this mode when its notification carries no
    // number.
    TovaData::getCData()->fbMode = mode;
}

// Adds one row's pieces to the path panel. index is the position in the list, counted from 1, and
// is what current is compared with; the table's own xiaoguan_id serves for the button's name and
// the log.
void GushiNei::drawStage(int mode, const engine::Ref* row, int index, int current) {
    engine::Layout* path = paths_[mode];
    if (!path || !row) return;
    const int stage = rowInt(row, "xiaoguan_id");
    // Table values outside the anchors are a content fault: the piece is left out with a log line.
    auto anchor = [&](int number, const char* what, engine::Vec2& at) {
        // Table numbers start at 1 and the vector at 0, so number 4 means "point_3". On failure
        // `at` is left unchanged.
        if (number >= 1 && number <= static_cast<int>(anchors_.size())) {
            at = anchors_[static_cast<size_t>(number - 1)];
            return true;
        }
        engine::log("GushiNei: stage %d-%d-%d: %s %d is not an anchor point", zhang_, jie_, stage,
                    what, number);
        return false;
    };
    // The lists are read in parallel, one element per road segment. curve_pos is indexed by
    // segment too, so a straight road before a curved one needs a filler element there.
    const std::vector<int32_t> types = splitStr2Int(rowText(row, "connection_type"));
    const std::vector<int32_t> angles = splitStr2Int(rowText(row, "angle"));
    const std::vector<int32_t> curves = splitStr2Int(rowText(row, "curve_pos"));
    const std::vector<int32_t> points = splitStr2Int(rowText(row, "path_point"));
    const int guanPos = rowInt(row, "guan_pos");
    auto entry = [](const std::vector<int32_t>& list, size_t i, int32_t& value) {
        // A list may be shorter than connection_type; the caller then drops the piece that needed
        // the value.
        if (i >= list.size()) return false;
        value = list[i];
        return true;
    };

    const size_t segments = types.size();
    for (size_t i = 0; i < segments; ++i) {
        int32_t number = 0;
        engine::Vec2 at;
        // Dots mark the joints between segments, so the last segment adds none. With types 1, 2, 1
        // and path points 5 and 6, dots stand at anchors 5 and 6.
        if (i + 1 < segments && entry(points, i, number) && anchor(number, "path point", at)) {
            engine::ImageView* dot =
                engine::ImageView::create("guanqia4.png", engine::TextureSource::Frame);
            dot->setPosition(at);
            path->addChild(dot, kStageZ);
            fadeIn(dot);
        }
        int32_t angle = 0;
        const bool hasAngle = entry(angles, i, angle);
        if (types[i] == 1) {
            // A straight road starts where the previous segment ended, and the first one at the
            // stage itself. With guan_pos 4 and path points 5 and 6, segment 0 starts at anchor 4
            // and segment 2 at anchor 6.
            const bool placed =
                i == 0 ? anchor(guanPos, "stage anchor", at)
                       : entry(points, i - 1, number) && anchor(number, "path point", at);
            if (!placed || !hasAngle) continue;
            engine::ImageView* road =
                engine::ImageView::create("daolu1.png", engine::TextureSource::Frame);
            // Anchored at the middle of one edge, so that the road begins at the joint and its
            // angle swings it round that point.
            road->setAnchorPoint(engine::Vec2(0.5f, 0));
            road->setPosition(at);
            road->setRotation(static_cast<float>(angle));
            path->addChild(road, kRoadZ);
            fadeIn(road);
        } else if (types[i] == 2) {
            int32_t curve = 0;
            // A curved road is placed by its own set of anchors, also numbered from 1: curve 2
            // means "img_1". Its place does not depend on the joints.
            if (!entry(curves, i, curve) || !hasAngle || curve < 1 ||
                curve > static_cast<int>(curveAnchors_.size())) {
                engine::log("GushiNei: stage %d-%d-%d: road %zu has no curve anchor", zhang_, jie_,
                            stage, i);
                continue;
            }
            engine::ImageView* road =
                engine::ImageView::create("daolu2.png", engine::TextureSource::Frame);
            road->setPosition(curveAnchors_[static_cast<size_t>(curve - 1)]);
            road->setRotation(static_cast<float>(angle));
            path->addChild(road, kRoadZ);
            fadeIn(road);
        }
    }

    // Stages below current are cleared and those above it locked, so the values 0 and count + 1
    // from updateFbModel need no case of their own.
    const Look look = index == current  ? Look::Current
                      : index < current ? Look::Cleared
                                        : Look::Locked;
    const auto [normal, pressed] = looksOf(look, rowInt(row, "is_boss") == 1);
    engine::Button* button =
        engine::Button::create(normal, pressed, "", engine::TextureSource::Frame);
    // Without its picture a stage still has the size of one to be touched.
    if (button->getSize().width <= 0) button->setSize(engine::Size(kStageSize, kStageSize));
    // xiaoguanTouch reads the stage id back from this name, so it must stay a plain number.
    button->setName(std::to_string(stage));
    engine::Vec2 at;
    if (anchor(guanPos, "stage anchor", at)) button->setPosition(at);
    button->setTouchEnabled(look != Look::Locked);
    onTouchEnded(button, &GushiNei::xiaoguanTouch);
    path->addChild(button, kStageZ);
    fadeIn(button);
    // Kept for the guide, which is laid over this button and later touches it on the player's
    // behalf.
    if (index == 1) firstStage_ = button;
}

void GushiNei::jiandanTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) updateFbModel(0);
}

void GushiNei::kunnanTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) updateFbModel(1);
}

void GushiNei::xiaoguanTouch(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    TovaData* data = TovaData::getCData();
    // Set before the conversation is looked up, because openForStage reads the stage from the
    // store. When it returns false no end notification will come, so the next screen is opened
    // right here.
    data->curXiaoguanId = std::atoi(button->getName().c_str());
    // The difficulty plays no part: a stage's opening talk plays in both modes.
    if (!ConversationLayer::openForStage(this, 1, "conversation_over_timing_1")) openZhunbei();
}

void GushiNei::openZhunbei() {
    navigator::open("Zhunbei", this);
}

// The other way to openZhunbei: the stage's conversation has played to its end and posted the name
// given in xiaoguanTouch.
void GushiNei::conversationOver(engine::Ref*) {
    openZhunbei();
}

void GushiNei::fanhuiTouch(engine::Ref*) {
    // The layer goes first and the notification follows. Its parent may be its last holder, so no
    // member is used after this call.
    removeFromParentAndCleanup(true);
    engine::NotificationCenter::getInstance()->postNotification("refresh_zhang");
}

// An Integer in the notification chooses the mode; with anything else, or null, the mode drawn
// last is drawn again with the progress as it stands now.
void GushiNei::refreshXiaoguan(engine::Ref* object) {
    auto* mode = dynamic_cast<engine::Integer*>(object);
    updateFbModel(mode ? mode->getValue() : TovaData::getCData()->fbMode);
}

// The guide is lifted first, then the first stage is opened just as if the player had tapped it.
void GushiNei::guideStep10(engine::Ref*) {
    Xinshouyindao::lift(this, guide_);
    if (firstStage_) xiaoguanTouch(firstStage_);
}

void GushiNei::guideStep18(engine::Ref*) {
    if (!TovaData::getCData()->isXinshou) return;
    // The earlier guide is lifted before guide_ is overwritten, as the pointer to it would
    // otherwise be lost. The new one is laid over the back button and forwards a finished touch to
    // fanhuiTouch.
    Xinshouyindao::lift(this, guide_);
    guide_ = Xinshouyindao::layOver(
        this, back_,
        [this](engine::Ref* sender, engine::TouchEventType type) {
            if (type == engine::TouchEventType::Ended) fanhuiTouch(sender);
        },
        18);
}

void GushiNei::guideStep19(engine::Ref*) {
    Xinshouyindao::lift(this, guide_);
    // The back touch removes this layer: nothing of it is used after it.
    fanhuiTouch(back_);
    // Posted after fanhuiTouch has sent "refresh_zhang", so observers of that refresh have run
    // before the next guide step begins.
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_20",
                                                                engine::Integer::create(20));
}

}  // namespace tova
