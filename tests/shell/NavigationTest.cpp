// The navigator over the app's table of screens opened by name.
#include <string>

#include "cards/TovaCardWidgets.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/LogCapture.h"
#include "ui/Navigator.h"
#include "ui/Screen.h"
#include "ui/ScreenFixture.h"

using namespace tova;

namespace {

class NavigationTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        registerCardWidgets();  // as the launch does: the preparation's layout places card buttons
    }
};

// A route whose name and screen disagree would open the wrong screen, or a screen the events and
// journeys know by another name.
TEST_F(NavigationTest, EveryRouteOpensTheScreenItNames) {
    ASSERT_FALSE(navigationRoutes().empty());
    for (const navigator::Route& route : navigationRoutes()) {
        SCOPED_TRACE(route.screen);
        engine::Layer* layer = navigator::open(route.screen, scene, 3);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getParent(), scene);
        EXPECT_EQ(layer->getZOrder(), 3);
        ScreenBase* screen = ScreenBase::of(layer);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(std::string(screen->screenName()), route.screen);
        scene->removeChild(layer, true);
        if (!route.makeScene) continue;
        ASSERT_TRUE(navigator::pushScene(route.screen));
        step(1);
        engine::Scene* pushed = engine::Director::getInstance()->getRunningScene();
        ASSERT_NE(pushed, scene);
        bool found = false;
        for (engine::Node* child : pushed->getChildren()) {
            ScreenBase* on = ScreenBase::of(child);
            found = found || (on && std::string(on->screenName()) == route.screen);
        }
        EXPECT_TRUE(found);
        engine::Director::getInstance()->popScene();
        step(1);
    }
}

TEST_F(NavigationTest, AScreenThatCannotBeOpenedIsLoggedAndNothingChanges) {
    test::LogCapture log;
    const size_t children = scene->getChildren().size();
    EXPECT_EQ(navigator::open("Zhunbeii", scene), nullptr);
    EXPECT_EQ(navigator::make(""), nullptr);
    EXPECT_FALSE(navigator::pushScene("Zhunbeii"));
    EXPECT_EQ(log.count("no screen \"Zhunbeii\""), 2);
    // Only the battle lives on a scene of its own.
    EXPECT_FALSE(navigator::pushScene("Jiahaoyou"));
    EXPECT_FALSE(navigator::replaceScene("Jiahaoyou", 1.0f));
    EXPECT_EQ(log.count("\"Jiahaoyou\" has no scene of its own"), 2);
    EXPECT_EQ(navigator::open("Jiahaoyou", nullptr), nullptr);
    step(1);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), scene);
    EXPECT_EQ(scene->getChildren().size(), children);
}

}  // namespace
