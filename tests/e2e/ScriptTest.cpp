#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player.h"
#include "Script.h"
#include "base/Ref.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/TouchGroup.h"

// The journey scripts' "shot" step: a named picture where the host draws one.
TEST(JourneyScript, AShotNamesItsPictureAndTheHostTakesIt) {
    const struct {
        const char* text;
        bool parses;
    } cases[] = {{"shot title\n", true}, {"shot\n", false}, {"shot a b\n", false}};
    for (const auto& c : cases) {
        player::Script script;
        std::string error;
        EXPECT_EQ(player::Script::parse("t", c.text, {}, script, error), c.parses) << c.text;
        if (!c.parses) {
            EXPECT_NE(error.find("shot needs one name"), std::string::npos) << error;
        }
    }

    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "shot first\nshot second\n", {}, script, error));
    std::vector<std::string> taken;
    player::Player journey;
    journey.setShotHook([&](const std::string& name) {
        taken.push_back(name);
        return name != "second";  // a picture that cannot be written fails its step
    });
    EXPECT_FALSE(journey.run(script));
    EXPECT_EQ(taken, (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(journey.error().find("no picture"), std::string::npos) << journey.error();
}

// A journey names a list row by what it shows, and the row's buttons by their layout names even
// after the screen renamed them to the player's id.
TEST(JourneyScript, APathFindsARowByItsTextAndARenamedButtonByItsLayoutName) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->stepFrames(1);
    engine::TouchGroup* group = engine::TouchGroup::create();
    scene->addChild(group);
    engine::Layout* root = engine::Layout::create();
    root->setName("root");
    group->addWidget(root);
    engine::ListView* list = engine::ListView::create();
    list->setName("list");
    root->addChild(list);

    engine::Layout* model = engine::Layout::create();
    model->setName("Panel_muban");
    model->setLayoutName("Panel_muban");
    for (const char* name : {"Label_name", "Button_canzhan"}) {
        engine::Widget* part = std::string(name) == "Label_name"
                                   ? static_cast<engine::Widget*>(engine::Label::create())
                                   : static_cast<engine::Widget*>(engine::Button::create());
        part->setName(name);
        part->setLayoutName(name);
        model->addChild(part);
    }
    list->setItemModel(model);
    const char* const players[] = {"甲", "乙"};
    for (size_t i = 0; i < 2; ++i) {
        list->insertDefaultItem(i);
        list->getItem(i)->getChildByName<engine::Label>("Label_name")->setText(players[i]);
        list->getItem(i)->getChildByName("Button_canzhan")->setName(std::to_string(7 + i));
    }

    const struct {
        const char* path;
        const char* found;  // the name of the widget found, "" for none
    } cases[] = {
        {"root/list/Panel_muban[乙]/Button_canzhan", "8"},
        {"root/list/Panel_muban[甲]/Button_canzhan", "7"},
        {"root/list/Panel_muban/Button_canzhan", "7"},  // the first row
        {"root/list/8", "8"},                           // the screen's own name still holds
        {"root/list/Panel_muban[丙]/Button_canzhan", ""},
        {"root/list/Panel_muban[乙", ""},            // no closing bracket: a name no widget has
        {"root/list/Label_name[乙]", "Label_name"},  // the widget itself showing the text
    };
    for (const auto& c : cases) {
        engine::Widget* found = player::Player::findWidget(c.path);
        EXPECT_EQ(found ? found->getName() : std::string(), c.found) << c.path;
    }

    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t",
                                      "check root/list/Panel_muban[乙]/Label_name 乙\ncheck "
                                      "root/list/Panel_muban/Label_name 乙\n",
                                      {}, script, error))
        << error;
    player::Player journey;
    EXPECT_FALSE(journey.run(script));
    EXPECT_NE(journey.error().find("line 2"), std::string::npos) << journey.error();
    EXPECT_NE(journey.error().find("shows \"甲\""), std::string::npos) << journey.error();
    director->reset();
    engine::AutoreleasePool::getInstance()->clear();
}
