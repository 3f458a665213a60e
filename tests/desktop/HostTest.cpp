// What the desktop host answers for the phone's own system: the exit confirmation the back key
// asks the platform for.
#include <gtest/gtest.h>

#include <memory>

#include "Assets.h"
#include "ChannelSdkStandIn.h"
#include "Host.h"
#include "platform/PlatformBridge.h"
#include "scene/Director.h"
#include "scene/Scene.h"

namespace {

TEST(HostTest, TheBackKeysExitDialogEndsTheGameOnOkAndGoesBackOnCancel) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    director->runWithScene(engine::Scene::create());
    director->stepFrames(1);
    tova::ChannelSdkStandIn::install("host-test");
    desktop::Assets assets;
    desktop::Host host(assets);
    int asked = 0;
    bool ok = false;
    host.setExitConfirm([&] {
        ++asked;
        return ok;
    });

    EXPECT_FALSE(host.answerExitRequest());  // nobody asked
    tova::PlatformBridge::sdkexit(false);    // what every screen's back key does
    EXPECT_TRUE(host.answerExitRequest());
    EXPECT_FALSE(host.answerExitRequest());  // one request, one dialog
    EXPECT_EQ(asked, 1);
    director->stepFrames(2);
    EXPECT_FALSE(director->hasEnded());  // cancelled: the game goes on

    ok = true;
    tova::PlatformBridge::sdkexit(false);
    EXPECT_TRUE(host.answerExitRequest());
    EXPECT_EQ(asked, 2);
    director->stepFrames(2);
    EXPECT_TRUE(director->hasEnded());

    tova::ChannelSdkStandIn::uninstall();
    director->reset();
}

}  // namespace
