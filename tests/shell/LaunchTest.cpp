#include <gtest/gtest.h>

#include "data/Settings.h"
#include "data/TovaData.h"
#include "platform/Audio.h"
#include "platform/TextureKey.h"
#include "platform/UserDefault.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "shell/GameApp.h"
#include "shell/StartScene.h"
#include "support/TestEnv.h"

using namespace tova;

namespace {

// GoogleTest builds a new fixture for each test, so `app` is new every time; the singletons
// outlive it and are reset around the test instead.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        engine::AudioEngine::getInstance()->reset();
    }
    void TearDown() override { engine::Director::getInstance()->reset(); }

    // Launches with a user-default file of the given music switch (a second launch).
    void launchWithMusic(bool on) {
        // The order matters: the values must be written and flushed before the data is rebuilt and
        // the app launched.
        test::TestEnv::freshUserDefaults("launch");
        engine::UserDefault* defaults = engine::UserDefault::getInstance();
        defaults->setIntegerForKey("firstlogin", 1);
        defaults->setBoolForKey("isMusicOn", on);
        defaults->setFloatForKey("MusicVol", 0.7f);
        defaults->flush();
        TovaDataTestAccess::rebuild();
        // A failed ASSERT here returns from this helper only; the calling test still runs on to
        // its own checks.
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        engine::Director::getInstance()->stepFrames(1);
    }

    GameApp app;
};

}  // namespace

TEST_F(LaunchTest, RunsTheStartSceneWithTheTextTablesAndTheScreenSettings) {
    launchWithMusic(true);
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* running = director->getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<StartScene*>(running->getChildren().front()), nullptr);
    EXPECT_EQ(director->getWinSize().width, 640);
    EXPECT_FALSE(director->isDepthTest());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_TRUE(engine::areCompressedTexturesPremultiplied());
    EXPECT_EQ(engine::getCompressedTextureKeyPart(3), Settings::get().textureKey[3]);

    TovaData* data = TovaData::getCData();
    EXPECT_EQ(data->loginSkey, "");
    EXPECT_GT(data->tables.language->count(), 0u);  // read through the protected read, deciphered
    EXPECT_GT(data->tables.xinshouyindao->count(), 0u);
    EXPECT_FALSE(data->getTextById(1001).empty());

    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    EXPECT_EQ(audio->currentBackgroundMusic(), "music/mlg.mp3");
    EXPECT_TRUE(audio->isLooping());
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.7f);
}

TEST_F(LaunchTest, MusicSwitchedOffInTheSettingsPlaysNothing) {
    launchWithMusic(false);
    EXPECT_FALSE(engine::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    // A count of zero also rules out music that was started and stopped again during the launch.
    EXPECT_EQ(engine::AudioEngine::getInstance()->timesStarted(), 0);
}

TEST_F(LaunchTest, BackgroundPausesDrawingAndMusicAndForegroundResumesBoth) {
    launchWithMusic(true);
    engine::Director* director = engine::Director::getInstance();
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    app.applicationDidEnterBackground();
    EXPECT_FALSE(director->isAnimating());
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(audio->isBackgroundMusicPaused());
    const uint64_t frames = director->getTotalFrames();
    director->stepFrames(10);
    EXPECT_EQ(director->getTotalFrames(), frames);  // nothing is drawn in the background

    app.applicationWillEnterForeground();
    EXPECT_TRUE(director->isAnimating());
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->currentBackgroundMusic(), "music/mlg.mp3");  // resumed, not restarted
    EXPECT_EQ(audio->timesStarted(), 1);
}

TEST(SettingsTextureKeyTest, FourHexPartsOrTheDefault) {
    const std::string dir = test::TestEnv::makeDir("texture-key");
    test::writeFile(dir + "good.conf", "texture_key = 0x1,2,ff,0xFFFFFFFF\n");
    test::writeFile(dir + "bad.conf", "texture_key = 1,2,3\n");
    const Settings good = Settings::read(dir + "good.conf");
    EXPECT_EQ(good.textureKey, (std::array<uint32_t, 4>{1, 2, 0xff, 0xffffffff}));
    const Settings bad = Settings::read(dir + "bad.conf");
    const std::array<uint32_t, 4> defaultKey = Settings::read(dir + "none.conf").textureKey;
    EXPECT_EQ(bad.textureKey, defaultKey);

    // A part beyond 32 bits, or negative, is refused on every CPU (where unsigned long is 32 bits
    // wide these came back as ffffffff), and so is one beyond 64 bits.
    for (const char* part : {"100000000", "-1", "FFFFFFFFF", "-FFFFFFFF", "1FFFFFFFFFFFFFFFF"}) {
        test::writeFile(dir + "range.conf", std::string("texture_key = 1,2,3,") + part + "\n");
        EXPECT_EQ(Settings::read(dir + "range.conf").textureKey, defaultKey) << part;
    }
}
