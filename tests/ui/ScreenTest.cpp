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

// A screen over the dialog's layout that also asks for what that layout lacks.
class Probe : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Probe* create() { return engine::createAutoreleased<Probe>(); }
    Probe() : Screen(kUses) {}
    bool init() override {
        if (!Screen::init()) return false;
        buildLayout();
        text_ = bind<engine::Label>("img_di/img_zidi/lab_zi");
        gone_ = bind<engine::Button>("img_di/Btn_gone");
        wrongKind_ = bind<engine::Button>("img_di/img_zidi");
        undeclared_ = bind<engine::ImageView>("img_di");
        onTouchEnded("img_di/Panel_duihuakuang/btn_queding", &Probe::confirmTouch);
        observe("probe_refresh", &Probe::refresh);
        return true;
    }
    void confirmTouch(engine::Ref*) { ++confirmed; }
    void refresh(engine::Ref*) {
        ++refreshed;
        if (text_) text_->setText(text(1001));
    }

    engine::Label* text_ = nullptr;
    engine::Button* gone_ = nullptr;
    engine::Button* wrongKind_ = nullptr;
    engine::ImageView* undeclared_ = nullptr;
    int confirmed = 0;
    int refreshed = 0;
};

const ScreenUses Probe::kUses = {
    "Probe",
    "motaidialog/motaidialog.csb",
    {
        {"img_di/img_zidi/lab_zi", WidgetKind::Label},
        {"img_di/Btn_gone", WidgetKind::Button},
        {"img_di/img_zidi", WidgetKind::Button},
        {"img_di/Panel_duihuakuang/btn_queding", WidgetKind::Button},
    },
    {1001},
    {},
};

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

TEST_F(ScreenTest, AMissingWidgetLogsOneLineAndTheScreenGoesOnWithoutIt) {
    Probe* probe = Probe::create();
    ASSERT_NE(probe, nullptr);
    EXPECT_NE(probe->text_, nullptr);
    EXPECT_EQ(probe->gone_, nullptr);
    EXPECT_EQ(probe->wrongKind_, nullptr);
    // The undeclared lookup is reported but still answered, so a screen under work keeps running.
    EXPECT_NE(probe->undeclared_, nullptr);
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
