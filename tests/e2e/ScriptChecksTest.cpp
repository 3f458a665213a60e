/*
 * Runs one-line "check" scripts against a small widget tree built by hand and compares each
 * outcome with the expected one. The tree is shown by the director and stepped once before the
 * player looks at it. A line goes through Script::parse and then Player::run, so a check that does
 * not hold fails in run, while a malformed one is already refused by parse. The director and the
 * audio engine are shared by the whole process, so the test sets their state at the start and
 * resets it at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player.h"
#include "Script.h"
#include "platform/Audio.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/TouchGroup.h"

// The checks of what a screen shows: a label's text without its surrounding spaces, the picture
// of an image or of a button in its present state, a hidden widget, and the music.
TEST(JourneyScript, ChecksReadTextsPicturesVisibilityAndTheMusic) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    engine::Scene* scene = engine::Scene::create();
    engine::TouchGroup* group = engine::TouchGroup::create();
    engine::Layout* root = engine::Layout::create();
    root->setName("root");
    engine::Label* count = engine::Label::create();
    count->setName("count");
    // The trailing space is the point: "2 / 200" must still match, while "2 / 20" must not, so a
    // mere beginning of the text is not enough.
    count->setText("2 / 200 ");
    engine::ImageView* stamp = engine::ImageView::create();
    stamp->setName("stamp");
    stamp->loadTexture("stamped.png", engine::TextureSource::Frame);
    engine::Button* music = engine::Button::create();
    music->setName("music");
    music->loadTextures("on.png", "pressed.png", "", engine::TextureSource::Frame);
    engine::Layout* box = engine::Layout::create();
    box->setName("box");
    // Only the box is hidden; `mark` keeps its own visible flag and counts as hidden through its
    // parent.
    box->setVisible(false);
    engine::ImageView* mark = engine::ImageView::create();
    mark->setName("mark");
    box->addChild(mark);
    for (engine::Widget* w : std::vector<engine::Widget*>{count, stamp, music, box})
        root->addChild(w);
    group->addWidget(root);
    scene->addChild(group);
    director->runWithScene(scene);
    director->stepFrames(1);
    // The table expects silence, so music left playing by another test is stopped first.
    engine::AudioEngine::getInstance()->stopBackgroundMusic();

    const struct {
        const char* line;
        bool passes;
    } cases[] = {
        {"check count 2 / 200", true},
        {"check count 2 / 20", false},
        {"check picture stamp stamped.png", true},
        {"check picture stamp other.png", false},
        {"check picture music on.png", true},  // not pressed: the normal picture
        {"check picture music pressed.png", false},
        {"check picture count x.png", false},  // a label has no picture
        {"check hidden box/mark", true},       // under a hidden parent
        {"check hidden nothing", true},
        {"check hidden stamp", false},
        {"check music off", true},
        {"check music on", false},
    };
    for (const auto& c : cases) {
        player::Script script;
        std::string error;
        ASSERT_TRUE(player::Script::parse("t", std::string(c.line) + "\n", {}, script, error))
            << error;
        // A new player for each line, so no error carries over from the line before.
        player::Player journey;
        EXPECT_EQ(journey.run(script), c.passes) << c.line << ": " << journey.error();
    }
    engine::AudioEngine::getInstance()->playBackgroundMusic("music/mbg.mp3", true);
    player::Script on;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "check music on\n", {}, on, error));
    EXPECT_TRUE(player::Player().run(on));
    engine::AudioEngine::getInstance()->stopBackgroundMusic();

    // In turn: a missing picture name, a missing path, one path too many and a word that is
    // neither on nor off.
    for (const char* malformed :
         {"check picture stamp\n", "check hidden\n", "check hidden a b\n", "check music loud\n"}) {
        player::Script script;
        EXPECT_FALSE(player::Script::parse("t", malformed, {}, script, error)) << malformed;
    }
    director->reset();
}
