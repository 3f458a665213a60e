#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/TestEnv.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/TouchDispatcher.h"

using namespace tova;

namespace {

constexpr WidgetAt<engine::Label> kText{"img_di/img_zidi/lab_zi"};
constexpr WidgetAt<engine::Button> kGone{"img_di/Btn_gone"};
constexpr WidgetAt<engine::Button> kWrongKind{"img_di/img_zidi"};
constexpr WidgetAt<engine::ImageView> kUndeclared{"img_di"};
constexpr WidgetAt<engine::Button> kConfirm{"img_di/Panel_duihuakuang/btn_queding"};
// The dialog's panel stands in for a list row here.
constexpr WidgetAt<engine::Label> kRowText{"lab_zi"};
constexpr WidgetAt<engine::Label> kRowGone{"lab_gone"};

// A screen over the dialog's layout that also asks for what that layout lacks.
class Probe : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Probe* create() { return engine::createAutoreleased<Probe>(); }
    Probe() : Screen(kUses) { observe("probe_refresh", &Probe::refresh); }
    bool init() override {
        if (!Screen::init() || !buildLayout()) return false;
        text_ = bind(kText);
        gone_ = bind(kGone);
        goneAgain_ = bind(kGone);
        wrongKind_ = bind(kWrongKind);
        undeclared_ = bind(kUndeclared);
        onTouchEnded(kConfirm, &Probe::confirmTouch);
        return true;
    }
    void confirmTouch(engine::Ref*) { ++confirmed; }
    void refresh(engine::Ref*) {
        ++refreshed;
        text_->setText(text(1001));
    }

    engine::Label* text_ = nullptr;
    engine::Button* gone_ = nullptr;
    engine::Button* goneAgain_ = nullptr;
    engine::Button* wrongKind_ = nullptr;
    engine::ImageView* undeclared_ = nullptr;
    int confirmed = 0;
    int refreshed = 0;

    using Screen::bindIn;
};

const ScreenUses Probe::kUses = {
    "Probe",
    "motaidialog/motaidialog.csb",
    {kText, kGone, kWrongKind, kConfirm},
    {1001},
    {},
    {{"img_di/img_zidi", {kRowText, kRowGone}}},
};

// A screen whose layout is not in the content.
class Lost : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Lost* create() { return engine::createAutoreleased<Lost>(); }
    Lost() : Screen(kUses) {}
    bool init() override { return Screen::init() && buildLayout(); }
};
const ScreenUses Lost::kUses = {"Lost", "lost/lost.csb", {}, {}, {}};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestEnv::freshUserDefaults("screen");
        TovaDataTestAccess::rebuild();
        engine::Director::getInstance()->reset();
        engine::TouchDispatcher::getInstance()->reset();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->stepFrames(1);
        previous = engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        engine::setLogSink(previous);
        ScreenBase::setEnterHook({});
        engine::Director::getInstance()->reset();
    }

    engine::Scene* scene = nullptr;
    std::vector<std::string> lines;
    engine::LogSink previous;
};

}  // namespace

TEST_F(ScreenTest, AMissingWidgetLogsOneLineAndTheScreenGoesOnWithAHiddenStandIn) {
    Probe* probe = Probe::create();
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(probe->isStandIn(probe->text_));
    EXPECT_NE(probe->text_->getParent(), nullptr);
    // The missing and the wrong-kind button: stand-ins of the declared kind, off the layout,
    // hidden and untouchable; the same one each time the path is bound, said once.
    for (engine::Button* standIn : {probe->gone_, probe->wrongKind_}) {
        ASSERT_NE(standIn, nullptr);
        EXPECT_TRUE(probe->isStandIn(standIn));
        EXPECT_EQ(standIn->getParent(), nullptr);
        EXPECT_FALSE(standIn->isVisible());
        EXPECT_FALSE(standIn->isTouchEnabled());
    }
    EXPECT_EQ(probe->goneAgain_, probe->gone_);
    EXPECT_NE(probe->wrongKind_, probe->gone_);
    // The undeclared lookup is reported but still answered, so a screen under work keeps running.
    EXPECT_FALSE(probe->isStandIn(probe->undeclared_));
    EXPECT_EQ(probe->undeclared_->getName(), "img_di");
    const std::vector<std::string> expected = {
        "screen Probe, layout motaidialog/motaidialog.csb: \"img_di/Btn_gone\": no widget "
        "\"Btn_gone\" under \"img_di\"",
        "screen Probe, layout motaidialog/motaidialog.csb: \"img_di/img_zidi\": is of class "
        "ImageView, declared Button",
        "screen Probe, layout motaidialog/motaidialog.csb: \"img_di\" is not declared",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(probe->problems(), 3);

    // The rest works: the bound button and the observer.
    int entered = 0;
    ScreenBase::setEnterHook([&](ScreenBase& screen) {
        EXPECT_STREQ(screen.screenName(), "Probe");
        ++entered;
    });
    scene->addChild(probe);
    engine::Director::getInstance()->stepFrames(1);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(ScreenBase::of(probe), probe);
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tap("img_di/btn_queding"));
    EXPECT_EQ(probe->confirmed, 1);
}

TEST_F(ScreenTest, RowWidgetsAreFoundUnderTheRowOrStoodInFor) {
    Probe* probe = Probe::create();
    ASSERT_NE(probe, nullptr);
    lines.clear();
    engine::Widget* row = probe->wrongKind_;  // a stand-in: the panel is no button
    engine::Widget* panel = probe->layoutRoot()->getChildByName("img_zidi");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(probe->bindIn(panel, kRowText), probe->text_);
    engine::Label* gone = probe->bindIn(panel, kRowGone);
    EXPECT_TRUE(probe->isStandIn(gone));
    EXPECT_EQ(probe->bindIn(panel, kRowGone), gone);  // the next row: the same stand-in, no line
    EXPECT_TRUE(probe->isStandIn(probe->bindIn(nullptr, kRowText)));
    EXPECT_TRUE(probe->isStandIn(probe->bindIn(row, kRowText)));
    const std::vector<std::string> expected = {
        "screen Probe, layout motaidialog/motaidialog.csb: row widget \"lab_gone\": no widget "
        "\"lab_gone\" in the row",
        "screen Probe, layout motaidialog/motaidialog.csb: row widget \"lab_zi\": no row",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ScreenTest, AScreenWhoseLayoutCannotBeReadIsNotMade) {
    EXPECT_EQ(Lost::create(), nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("lost/lost.csb"), std::string::npos) << lines.front();
}

TEST_F(ScreenTest, ObserversGoWithTheScreen) {
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    Probe* probe = Probe::create();
    scene->addChild(probe);
    engine::Director::getInstance()->stepFrames(1);  // the scene holds the only reference now
    centre->postNotification("probe_refresh");
    EXPECT_EQ(probe->refreshed, 1);
    EXPECT_EQ(centre->observerCount("probe_refresh"), 1u);
    probe->removeFromParentAndCleanup(true);  // the screen is destroyed
    EXPECT_EQ(centre->observerCount("probe_refresh"), 0u);
    centre->postNotification("probe_refresh");  // would reach a dead screen otherwise
}

TEST_F(ScreenTest, ResolveFollowsTheParentPathAndNamesWhereItStopped) {
    Probe* probe = Probe::create();
    std::string problem;
    EXPECT_NE(ScreenBase::resolve(probe->layoutRoot(), "img_di/lab_zi", WidgetKind::Label, problem),
              nullptr);  // each name is searched depth first under the one before
    EXPECT_EQ(
        ScreenBase::resolve(probe->layoutRoot(), "lab_zi/img_di", WidgetKind::ImageView, problem),
        nullptr);
    EXPECT_EQ(problem, "no widget \"img_di\" under \"lab_zi\"");
    EXPECT_EQ(ScreenBase::resolve(probe->layoutRoot(), "", WidgetKind::Widget, problem), nullptr);
    EXPECT_EQ(ScreenBase::resolve(nullptr, "img_di", WidgetKind::Widget, problem), nullptr);
    EXPECT_EQ(problem, "no layout");
}
