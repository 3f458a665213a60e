// The checks that look at a screen as it is drawn: small scenes that show each fault, and the
// guide's step 8 over the chapter map as its layout once stood (the first section row below the
// hole that the step fixes at (302, 662)).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Assets.h"
#include "ScreenChecks.h"
#include "engine/ui/UiTestSupport.h"
#include "guide/Xinshouyindao.h"
#include "story/GushiWaiNew.h"
#include "story/StoryFixture.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/TouchGroup.h"

using desktop::ScreenFinding;

namespace {

class ScreenChecksTest : public tova::test::StoryFixture {
protected:
    static void SetUpTestSuite() {
        assets_ = std::make_unique<desktop::Assets>();
        std::string error;
        fontOpened_ = assets_->openFont("", &error);
    }
    static void TearDownTestSuite() { assets_.reset(); }
    void SetUp() override {
        StoryFixture::SetUp();
        ASSERT_TRUE(fontOpened_) << "the CJK font of the test machine is missing";
        group_ = engine::TouchGroup::create();
        root_ = panel(0, 0, 640, 960, {20, 20, 30});
        root_->setName("Panel_root");
        group_->addWidget(root_);
        scene->addChild(group_);
    }

    static engine::Layout* panel(float x, float y, float w, float h, engine::Color3B colour) {
        engine::Layout* p = engine::Layout::create();
        p->setPosition(x, y);
        p->setSize(engine::Size(w, h));
        p->setBackGroundColor(colour);
        return p;
    }
    static engine::Label* label(const std::string& name, float x, float y, engine::Color3B colour) {
        engine::Label* l = engine::Label::create();
        l->setName(name);
        l->setText("读得清楚吗");
        l->setFontSize(24);
        l->setColor(colour);
        l->setPosition(x, y);
        return l;
    }

    std::vector<ScreenFinding> findings() {
        step(1);
        return checks_.run(engine::Director::getInstance()->getRunningScene(), "Test");
    }
    static std::vector<ScreenFinding> of(const std::vector<ScreenFinding>& all,
                                         const std::string& check) {
        std::vector<ScreenFinding> some;
        for (const ScreenFinding& f : all)
            if (f.check == check) some.push_back(f);
        return some;
    }
    static std::string lines(const std::vector<ScreenFinding>& all) {
        std::string out;
        for (const ScreenFinding& f : all) out += f.line() + "\n";
        return out;
    }

    // The master's lines tapped through, up to the hint.
    static void toHint(tova::Xinshouyindao* guide) {
        while (guide->showsMasterLine() && guide->getLineIndex() + 1 < guide->getLineCount())
            guide->bigBtnTouch(nullptr);
        ASSERT_FALSE(guide->showsMasterLine());
    }

    static std::unique_ptr<desktop::Assets> assets_;
    static bool fontOpened_;
    desktop::ScreenChecks checks_{*assets_};
    engine::TouchGroup* group_ = nullptr;
    engine::Layout* root_ = nullptr;
};

std::unique_ptr<desktop::Assets> ScreenChecksTest::assets_;
bool ScreenChecksTest::fontOpened_ = false;

TEST(ContrastRatioTest, FollowsTheRelativeLuminanceOfBothColours) {
    EXPECT_NEAR(desktop::contrastRatio({255, 255, 255, 255}, {0, 0, 0, 255}), 21.0, 1e-9);
    EXPECT_NEAR(desktop::contrastRatio({0, 0, 0, 255}, {255, 255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(desktop::contrastRatio({118, 118, 118, 255}, {255, 255, 255, 255}), 4.54, 0.01);
    EXPECT_NEAR(desktop::contrastRatio({92, 54, 24, 255}, {92, 54, 24, 255}), 1.0, 1e-9);
}

TEST_F(ScreenChecksTest, ATextIsMeasuredAgainstWhatIsDrawnBehindItAndOnlyWhereItShows) {
    struct Case {
        engine::Color3B text, behind;
        bool faint;
    };
    const Case cases[] = {
        {{92, 54, 24}, {160, 130, 90}, true},    // dark brown on a brown box: 2.9:1
        {{92, 54, 24}, {250, 240, 215}, false},  // the same brown on cream
        {{255, 236, 160}, {20, 20, 30}, false},  // pale gold on the dark window
        {{120, 120, 120}, {90, 90, 90}, true},   // grey on grey
    };
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(cases); ++i) {
        engine::Layout* box = panel(20, 20 + 100 * float(i), 300, 80, cases[i].behind);
        box->setName("Panel_" + std::to_string(i));
        box->addChild(label("Label_" + std::to_string(i), 150, 40, cases[i].text));
        root_->addChild(box);
    }
    // A faint text under an opaque panel is not shown, so nothing is said about it.
    engine::Layout* hidden = panel(340, 20, 280, 80, {200, 170, 120});
    hidden->addChild(label("Label_under", 140, 40, {92, 54, 24}));
    root_->addChild(hidden);
    root_->addChild(panel(330, 10, 300, 100, {40, 40, 40}));

    const std::vector<ScreenFinding> contrast = of(findings(), "contrast");
    std::vector<std::string> faint;
    for (const ScreenFinding& f : contrast) faint.push_back(f.path);
    EXPECT_EQ(faint, (std::vector<std::string>{"Panel_0/Label_0", "Panel_3/Label_3"}))
        << lines(contrast);
    ASSERT_FALSE(contrast.empty());
    EXPECT_EQ(contrast[0].screen, "Test");
    EXPECT_NE(contrast[0].figure.find(":1 (text #"), std::string::npos) << contrast[0].figure;
}

TEST_F(ScreenChecksTest, OverlappingTextsAndTouchableWidgetsOverTheEdgeAreFound) {
    root_->addChild(label("Label_a", 200, 500, {255, 255, 255}));
    root_->addChild(label("Label_b", 230, 505, {255, 255, 255}));
    // One above the other, as in a list: line boxes that touch are not an overlap.
    root_->addChild(label("Label_c", 200, 300, {255, 255, 255}));
    root_->addChild(label("Label_d", 200, 272, {255, 255, 255}));

    auto button = [&](const std::string& name, float x, float y, bool touch) {
        engine::Button* b = engine::Button::create();
        b->setName(name);
        b->setSize(engine::Size(80, 60));
        b->setPosition(x, y);
        b->setTouchEnabled(touch);
        root_->addChild(b);
    };
    button("Btn_right", 620, 700, true);   // half over the right edge
    button("Btn_low", 320, 10, true);      // over the bottom
    button("Btn_inside", 320, 800, true);  // in the window
    button("Btn_gone", 900, 700, true);    // wholly outside: nobody can reach it anyway
    button("Btn_still", 620, 600, false);  // over the edge, but it takes no touch

    const std::vector<ScreenFinding> all = findings();
    const std::vector<ScreenFinding> overlaps = of(all, "overlap");
    ASSERT_EQ(overlaps.size(), 1u) << lines(all);
    EXPECT_EQ(overlaps[0].path, "Label_a");
    EXPECT_NE(overlaps[0].figure.find("with Label_b"), std::string::npos) << overlaps[0].figure;

    std::vector<std::string> off;
    for (const ScreenFinding& f : of(all, "off-window")) off.push_back(f.path);
    EXPECT_EQ(off, (std::vector<std::string>{"Btn_right", "Btn_low"})) << lines(all);
}

TEST_F(ScreenChecksTest, AGuideStepWhoseTargetIsNotUnderItsHoleIsFound) {
    // The chapter map as it stood: its first section row lies lower than the hole of step 8.
    engine::test::ContentFolder before("screen-checks-gushi0");
    before.write("gushi0/gushi0.csb",
                 tova::test::readFile(std::string(TOVA_SOURCE_DIR) +
                                      "/tests/desktop/fixtures/gushi0-section-list-low.csb"));
    data->isXinshou = true;
    tova::GushiWaiNew* map = tova::GushiWaiNew::create();
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    auto* guide = dynamic_cast<tova::Xinshouyindao*>(map->guideOverlay());
    ASSERT_NE(guide, nullptr);
    ASSERT_EQ(guide->getStep(), 8);

    const std::vector<ScreenFinding> holes = of(findings(), "guide-hole");
    ASSERT_FALSE(holes.empty());
    EXPECT_EQ(holes[0].screen, "Xinshouyindao");
    EXPECT_EQ(holes[0].path,
              "GushiWaiNew panel_zhongtu/Image_di/List_xiaojie/Panel_muban/btn_itembg");
    EXPECT_NE(holes[0].figure.find("step 8: the target's centre"), std::string::npos)
        << holes[0].figure;
    EXPECT_NE(holes[0].figure.find("outside the hole ("), std::string::npos) << holes[0].figure;
}

TEST_F(ScreenChecksTest, AGuidesHintBoxOverItsTargetIsFoundAndATargetInItsHolePasses) {
    engine::Button* target = engine::Button::create();
    target->setName("Btn_target");
    target->setSize(engine::Size(120, 60));
    target->setPosition(320, 480);
    root_->addChild(target);
    auto* guide = tova::Xinshouyindao::layOver(scene, target, nullptr, 1);
    ASSERT_NE(guide, nullptr);
    toHint(guide);
    ASSERT_NE(guide->hintBox(), nullptr);
    EXPECT_EQ(of(findings(), "guide-hole").size(), 0u) << lines(findings());

    // The hint box moved over the target (as a layout that puts it there would): it covers what
    // it points at.
    engine::ImageView* hint = guide->hintBox();
    hint->setPosition(hint->getParent()->convertToNodeSpace(engine::Vec2(320, 480)));
    const std::vector<ScreenFinding> holes = of(findings(), "guide-hole");
    ASSERT_EQ(holes.size(), 1u) << lines(holes);
    EXPECT_NE(holes[0].figure.find("step 1: the hint box"), std::string::npos) << holes[0].figure;
    EXPECT_EQ(holes[0].path, "Test Btn_target");
}

}  // namespace
