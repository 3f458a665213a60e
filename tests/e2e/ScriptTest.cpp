#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "Player.h"
#include "Script.h"
#include "base/Ref.h"
#include "data/TovaData.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/TestEnv.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/TouchDispatcher.h"
#include "ui/TouchGroup.h"

namespace {

struct ParseCase {
    const char* text;
    bool parses;
};

// Each text parses or not as its case says; one that does not names `complaint` in its error,
// where one is given.
void expectParses(std::initializer_list<ParseCase> cases, const char* complaint = nullptr) {
    for (const ParseCase& c : cases) {
        player::Script script;
        std::string error;
        EXPECT_EQ(player::Script::parse("t", c.text, {}, script, error), c.parses) << c.text;
        if (!c.parses && complaint) {
            EXPECT_NE(error.find(complaint), std::string::npos) << error;
        }
    }
}

}  // namespace

// The journey scripts' "shot" step: a named picture where the host draws one.
TEST(JourneyScript, AShotNamesItsPictureAndTheHostTakesIt) {
    expectParses({{"shot title\n", true}, {"shot\n", false}, {"shot a b\n", false}},
                 "shot needs one name");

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

    // A screen drawn over it with a root of the same name: a path that does not resolve under
    // the topmost match of its first part goes on to the next.
    engine::TouchGroup* over = engine::TouchGroup::create();
    scene->addChild(over, 1);
    engine::Layout* otherRoot = engine::Layout::create();
    otherRoot->setName("root");
    over->addWidget(otherRoot);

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
    EXPECT_EQ(player::Player::findWidget("root"), otherRoot);  // the topmost that resolves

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

// "include NAME" plays a neighbour's steps in its place, each step naming the file it came
// from; a loop, a path or a missing neighbour is refused at parse time with the line that names
// it.
TEST(JourneyScript, IncludesReadTheirNeighboursOnceAndRefuseLoopsAndPaths) {
    const std::string dir = tova::test::TestEnv::makeDir("script-include");
    auto write = [&dir](const std::string& name, const std::string& text) {
        std::ofstream(dir + name + ".txt") << text;
    };
    write("base", "say base ${WHO}\n");
    write("outer", "say first\ninclude base\n\ninclude base\nstep 1\n");
    write("loop", "include again\n");
    write("again", "say before\ninclude loop\n");
    write("climb", "include ../base\n");
    write("missing", "say ok\ninclude nowhere\n");

    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::load(dir + "outer.txt", {{"WHO", "me"}}, script, error)) << error;
    EXPECT_EQ(script.name, "outer");
    ASSERT_EQ(script.steps.size(), 4u);
    EXPECT_EQ(script.steps[1].text, "base me");
    EXPECT_EQ(script.steps[1].file, "base");
    EXPECT_EQ(script.steps[1].line, 1);
    EXPECT_EQ(script.steps[3].file, "outer");
    EXPECT_EQ(script.steps[3].line, 5);

    const struct {
        const char* file;
        const char* says;
    } refused[] = {{"loop", "again:2: \"loop\" includes itself"},
                   {"climb", "climb:1: \"../base\" is not a script name"},
                   {"missing", "missing:2: cannot read"}};
    for (const auto& c : refused) {
        EXPECT_FALSE(player::Script::load(dir + c.file + ".txt", {}, script, error)) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Text parsed without a folder has nothing to include from.
    EXPECT_FALSE(player::Script::parse("t", "include base\n", {}, script, error));
}

TEST(JourneyScript, BattleAndTalkTakeAnOptionalLimit) {
    const struct {
        const char* text;
        bool parses;
        double limit;
    } cases[] = {{"battle\n", true, player::kDefaultBattle},
                 {"battle 90\n", true, 90},
                 {"talk\n", true, player::kDefaultWait},
                 {"talk 5\n", true, 5},
                 {"battle soon\n", false, 0},
                 {"talk 5 6\n", false, 0}};
    for (const auto& c : cases) {
        player::Script script;
        std::string error;
        ASSERT_EQ(player::Script::parse("t", c.text, {}, script, error), c.parses) << c.text;
        if (c.parses) {
            EXPECT_EQ(script.steps.at(0).limit, c.limit) << c.text;
        }
    }
}

// With no battle running, the battle step fails at its opening wait instead of hanging.
TEST(JourneyScript, ABattleStepWithNoBattleFailsNamingWhatItWaitedFor) {
    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "battle 2\n", {}, script, error));
    player::Player journey;
    EXPECT_FALSE(journey.run(script));
    EXPECT_NE(journey.error().find("no battle screen within"), std::string::npos)
        << journey.error();
}

// The "look" step names one widget; a widget that is not there fails it with the line.
TEST(JourneyScript, ALookNeedsOnePathAndAWidgetThere) {
    expectParses({{"look panel\n", true}, {"look\n", false}, {"look a b\n", false}},
                 "look needs one path");
    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "say first\nlook nowhere/at_all\n", {}, script, error));
    player::Player journey;
    EXPECT_FALSE(journey.run(script));
    EXPECT_NE(journey.error().find("line 2"), std::string::npos) << journey.error();
    EXPECT_NE(journey.error().find("no widget to look at"), std::string::npos) << journey.error();
}

// "#N" in a path is the N-th widget child of the one before (rows and game-made cards have no
// names a script could know); a tap on a covered widget names the cover.
TEST(JourneyScript, APositionInAPathNamesTheNthWidgetAndACoveredTapNamesTheCover) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->stepFrames(1);
    engine::TouchGroup* rowsGroup = engine::TouchGroup::create();
    scene->addChild(rowsGroup);
    engine::Layout* list = engine::Layout::create();
    list->setName("list");
    list->setSize(engine::Size(640, 960));
    rowsGroup->addWidget(list);
    list->addChild(engine::Node::create(), -1);  // drawn first, and not a widget: not counted
    std::vector<engine::Button*> rows;
    for (int i = 0; i < 3; ++i) {
        engine::Button* row = engine::Button::create();
        row->setSize(engine::Size(100, 50));
        row->setPosition(engine::Vec2(320, 100 + 100 * static_cast<float>(i)));
        row->setTouchEnabled(true);
        list->addChild(row);
        rows.push_back(row);
    }
    engine::Button* mark = engine::Button::create();
    mark->setName("mark");
    rows[1]->addChild(mark);
    // A name after a position is searched under that widget only.
    const struct {
        const char* path;
        engine::Widget* found;
    } cases[] = {{"list/#1", rows[0]},   {"list/#3", rows[2]},      {"list/#4", nullptr},
                 {"#1", nullptr},        {"list/#0", nullptr},      {"list/#x", nullptr},
                 {"list/#2/mark", mark}, {"list/#1/mark", nullptr}, {"list/#2/#1", mark},
                 {"list/mark", mark},    {"nowhere/#1", nullptr}};
    for (const auto& c : cases) EXPECT_EQ(player::Player::findWidget(c.path), c.found) << c.path;

    engine::TouchGroup* above = engine::TouchGroup::create();
    scene->addChild(above);
    engine::Button* cover = engine::Button::create();
    cover->setName("cover");
    cover->setSize(engine::Size(200, 80));
    cover->setPosition(rows[1]->getPosition());
    cover->setTouchEnabled(true);
    above->addWidget(cover);
    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "tap list/#1\ntap list/#2\n", {}, script, error));
    player::Player journey;
    EXPECT_FALSE(journey.run(script));
    EXPECT_NE(journey.error().find("line 2"), std::string::npos) << journey.error();
    EXPECT_NE(journey.error().find("covered by \"cover\""), std::string::npos) << journey.error();
    director->reset();
    engine::AutoreleasePool::getInstance()->clear();
}

// The figures step tells the cards that came, went or changed since the figures before it.
TEST(JourneyScript, FiguresTellTheBagsChangesSinceTheLastFigures) {
    std::vector<tova::CardInfo>& bag = tova::TovaData::getCData()->playerInfo->cards;
    const std::vector<tova::CardInfo> kept = bag;
    auto card = [](int seq, int id, const char* name, int star, int lv) {
        tova::CardInfo c;
        c.seq = seq;
        c.id = id;
        std::snprintf(c.name, sizeof c.name, "%s", name);
        c.star = star;
        c.lv = lv;
        return c;
    };
    bag = {card(1, 1250, "廉颇", 3, 1), card(2, 1370, "秦国锐士", 1, 1),
           card(3, 1370, "秦国锐士", 1, 1), card(4, 1030, "荀况", 3, 1)};
    std::vector<std::string> printed;
    player::Player journey([&](const std::string& line) { printed.push_back(line); });
    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "figures\n", {}, script, error));
    ASSERT_TRUE(journey.run(script));
    const size_t first = printed.size();
    bag = {card(1, 1250, "廉颇", 3, 2), card(4, 1031, "荀况", 3, 1), card(5, 1060, "列御寇", 2, 1),
           card(6, 1060, "列御寇", 2, 1)};
    bag[1].cardClass = 1;
    ASSERT_TRUE(journey.run(script));
    ASSERT_TRUE(journey.run(script));
    bag = kept;

    auto told = [](const std::vector<std::string>& lines) {
        std::vector<std::string> changes;
        for (const std::string& line : lines)
            if (line.find("cards since the last figures: ") != std::string::npos)
                changes.push_back(line.substr(line.find(": ") + 2));
        return changes;
    };
    EXPECT_TRUE(told({printed.begin(), printed.begin() + static_cast<long>(first)}).empty());
    // The second run tells the changes, the third none.
    EXPECT_EQ(told(printed), std::vector<std::string>{
                                 "new 列御寇 2★ ×2; gone 秦国锐士 1★ ×2; 廉颇 3★ level 1 → 2, "
                                 "荀况 3★ evolved to class 1"});
}

// "wait guide" takes a step number or the guide's end; the end is reached once the store's flag
// is clear and no overlay is left.
TEST(JourneyScript, WaitGuideTakesAStepOrTheEnd) {
    expectParses({{"wait guide 13\n", true},
                  {"wait guide end 5\n", true},
                  {"wait guide\n", false},
                  {"wait guide 1.5\n", false},
                  {"wait guide next\n", false},
                  {"wait guide 123\n", false}});

    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "wait guide end 0.5\n", {}, script, error)) << error;
    tova::TovaData::getCData()->isXinshou = true;
    player::Player running;
    EXPECT_FALSE(running.run(script));
    EXPECT_NE(running.error().find("no end of the guide within 0.5 s"), std::string::npos)
        << running.error();
    tova::TovaData::getCData()->isXinshou = false;
    player::Player over;
    EXPECT_TRUE(over.run(script)) << over.error();
}

// A button whose panel is hidden is not on the screen: waiting for it runs out and tapping it
// fails; once the panel shows, the same steps reach it.
TEST(JourneyScript, AButtonOfAHiddenPanelIsNotShown) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    engine::TouchGroup* group = engine::TouchGroup::create();
    scene->addChild(group);
    engine::Layout* panel = engine::Layout::create();
    panel->setName("panel");
    panel->setSize(engine::Size(200, 200));
    group->addChild(panel);
    engine::Button* ok = engine::Button::create();
    ok->setName("ok");
    ok->setSize(engine::Size(80, 40));
    ok->setPosition(engine::Vec2(100, 100));
    int taps = 0;
    ok->addTouchEventListener([&taps](engine::Ref*, engine::TouchEventType type) {
        if (type == engine::TouchEventType::Ended) ++taps;
    });
    panel->addChild(ok);
    director->runWithScene(scene);
    director->stepFrames(1);

    auto run = [](const std::string& text, std::string& error) {
        player::Script script;
        EXPECT_TRUE(player::Script::parse("t", text, {}, script, error)) << error;
        player::Player journey;
        const bool played = journey.run(script);
        error = journey.error();
        return played;
    };
    std::string error;
    panel->setVisible(false);
    EXPECT_FALSE(run("wait widget panel/ok 0.5\n", error));
    EXPECT_NE(error.find("no widget panel/ok within 0.5 s"), std::string::npos) << error;
    EXPECT_FALSE(run("wait touchable panel/ok 0.5\n", error));
    EXPECT_FALSE(run("tap panel/ok\n", error));
    EXPECT_NE(error.find("no widget to tap"), std::string::npos) << error;
    EXPECT_EQ(taps, 0);

    panel->setVisible(true);
    EXPECT_TRUE(run("wait touchable panel/ok 0.5\ntap panel/ok\n", error)) << error;
    EXPECT_EQ(taps, 1);

    director->reset();
    engine::TouchDispatcher::getInstance()->reset();
    engine::AutoreleasePool::getInstance()->clear();
}

// The game's time runs with the virtual clock, not the wall's: a battle's deals, seeded by its
// seconds, differ from turn to turn however fast the player plays.
TEST(JourneyScript, TheGameTimeCountsTheVirtualSeconds) {
    engine::Director* director = engine::Director::getInstance();
    director->runWithScene(engine::Scene::create());
    player::Player journey;
    const std::time_t start = journey.gameTime();
    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "step 5\nstep 2.5\n", {}, script, error)) << error;
    ASSERT_TRUE(journey.run(script)) << journey.error();
    EXPECT_EQ(journey.gameTime(), start + 7);
    director->reset();
    engine::AutoreleasePool::getInstance()->clear();
}

// A wait for a notification counts only posts after the last action began: the same answer to an
// earlier request (the loading chain's, say) never satisfies a wait for the answer to a tap.
TEST(JourneyScript, AWaitForANotificationIgnoresPostsFromBeforeTheLastAction) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    engine::TouchGroup* group = engine::TouchGroup::create();
    scene->addChild(group);
    engine::Button* ask = engine::Button::create();
    ask->setName("ask");
    ask->setSize(engine::Size(80, 40));
    ask->setPosition(engine::Vec2(100, 100));
    ask->setTouchEnabled(true);
    bool answers = true;
    ask->addTouchEventListener([&answers](engine::Ref*, engine::TouchEventType type) {
        if (type == engine::TouchEventType::Ended && answers)
            engine::NotificationCenter::getInstance()->postNotification("answered");
    });
    group->addWidget(ask);
    director->runWithScene(scene);
    director->stepFrames(1);

    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse(
        "t", "tap ask\nwait notification answered 1\ntap ask\nwait notification answered 1\n", {},
        script, error));
    {
        player::Player journey;
        EXPECT_TRUE(journey.run(script)) << journey.error();
    }
    // Posted before the tap that should have brought it: the wait runs out.
    answers = false;
    {
        player::Player journey;
        engine::NotificationCenter::getInstance()->postNotification("answered");
        EXPECT_FALSE(journey.run(script));
        EXPECT_NE(journey.error().find("line 2"), std::string::npos) << journey.error();
    }
    director->reset();
    engine::TouchDispatcher::getInstance()->reset();
    engine::AutoreleasePool::getInstance()->clear();
}

namespace {

// "fight" takes a stage or "next", either of the hard mode with "hard" first.
TEST(JourneyScript, AFightNamesAStageOrTheNextOneInEitherMode) {
    expectParses({{"fight 1 1 2\n", true},
                  {"fight next\n", true},
                  {"fight hard next\n", true},
                  {"fight hard 1 2 3\n", true},
                  {"fight hard\n", false},
                  {"fight hard 1 2\n", false},
                  {"fight easy next\n", false},
                  {"fight next hard\n", false}},
                 "fight needs");
    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "fight hard 1 2 3\nfight next\n", {}, script, error));
    EXPECT_EQ(script.steps[0].text, "hard");
    EXPECT_EQ(script.steps[0].target, "1 2 3");
    EXPECT_EQ(script.steps[1].text, "");
}

}  // namespace
