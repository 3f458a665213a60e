/*
 * Checks the way from the chapter map through the stage map, the conversation and the preparation
 * to the battle. The screens take their state from the shared data object: the normal and hard
 * progress, curZhangId, curJieId, fbMode and the stage table, so a test writes these before it
 * opens a map or makes an open one redraw. Helpers turn rows, stage buttons and road pieces into
 * short texts that are compared with tables of expected ones. The guide tests post the numbered
 * notifications themselves, and the last tests enter through the main scene's story tab.
 */
#include <algorithm>

#include "battle/Zhandou.h"
#include "battle/Zhunbei.h"
#include "data/TableRow.h"
#include "friends/Haoyouxuanze.h"
#include "guide/Xinshouyindao.h"
#include "home/Shouye.h"
#include "scene/ClippingNode.h"
#include "scene/DrawNode.h"
#include "shell/MainScene.h"
#include "story/ConversationLayer.h"
#include "story/GushiNei.h"
#include "story/GushiWaiNew.h"
#include "story/StoryFixture.h"
#include "support/LogCapture.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

using namespace tova;

namespace {

// Progress is written as {zhang, jie, guan} and names the stage the player is to play next, so
// what lies before it counts as cleared.
class StoryMapTest : public test::StoryFixture {
protected:
    // Opens the map on whatever data holds at the time and leaves it in the scene; a test that
    // opens several removes each one itself.
    GushiWaiNew* openChapterMap() {
        GushiWaiNew* map = GushiWaiNew::create();
        scene->addChild(map);
        step(1);
        EXPECT_EQ(map->problems(), 0);
        return map;
    }
    // The stage map of a section, as the chapter map opens it.
    GushiNei* openStageMap(int zhang, int jie) {
        // The section is passed through data and not as an argument, so both ids have to be in
        // place before create().
        data->curZhangId = zhang;
        data->curJieId = jie;
        GushiNei* stages = GushiNei::create();
        scene->addChild(stages);
        step(1);
        EXPECT_EQ(stages->problems(), 0);
        return stages;
    }
    // What one row of the section list shows: "cleared-total status bright touchable".
    static std::string section(GushiWaiNew* map, size_t index) {
        // A null item gives "none", so a list that is too short fails in the comparison instead of
        // crashing here.
        engine::Widget* item = map->sectionList()->getItem(index);
        if (!item) return "none";
        auto* button = item->getChildByName<engine::Button>("btn_itembg");
        auto* status = item->getChildByName<engine::ImageView>("img_status");
        auto* progress = item->getChildByName<engine::Label>("lab_jindu");
        // For example "2-5 new.png bright touch" is a section with two of five stages cleared and
        // its status picture shown. A hidden status gives "-", whatever picture it holds.
        return progress->getText() + " " +
               (status->isVisible() ? status->getPicture().getName() : "-") + " " +
               (button->isBright() ? "bright" : "grey") + " " +
               (button->isTouchEnabled() ? "touch" : "locked");
    }
    // The stage buttons of a mode's path panel: "normal picture/touch" in stage order.
    static std::vector<std::string> stageLooks(GushiNei* stages, int mode) {
        // The panel also holds the road pieces, which the cast to Button filters out. A button is
        // named after its stage, so "4:putong_5.png/locked" is stage 4 taking no touch.
        std::vector<std::string> looks;
        for (engine::Node* child : stages->pathPanel(mode)->getChildren())
            if (auto* button = dynamic_cast<engine::Button*>(child))
                looks.push_back(button->getName() + ":" + button->getNormalPicture().getName() +
                                (button->isTouchEnabled() ? "" : "/locked"));
        return looks;
    }
    // The road pieces and dots of a path panel: "picture@anchor-x,y rotation".
    static std::vector<std::string> pieces(GushiNei* stages, int mode) {
        // Each text also ends with the z-order, as in "daolu1.png@444,80 r270 z7". Positions and
        // angles are rounded to whole numbers, so small fractions do not matter in a comparison.
        std::vector<std::string> out;
        for (engine::Node* child : stages->pathPanel(mode)->getChildren()) {
            auto* image = dynamic_cast<engine::ImageView*>(child);
            if (!image) continue;
            char text[96];
            std::snprintf(text, sizeof text, "%s@%.0f,%.0f r%.0f z%d",
                          image->getPicture().getName().c_str(), image->getPosition().x,
                          image->getPosition().y, image->getRotation(), image->getZOrder());
            out.push_back(text);
        }
        return out;
    }
    // Replaces the road fields of normal stage 1-1-`stage`.
    void setRoad(int stage, const std::string& types, const std::string& angles,
                 const std::string& curves, const std::string& points) {
        // Changes the table's rows in place, so it has to run before the stage map draws them. The
        // arguments are comma-separated lists with one entry per segment, except for points, which
        // has one fewer because the first segment starts at the stage's own anchor.
        for (engine::Ref* ref : *data->tables.ptfb) {
            auto* r = dynamic_cast<engine::Dictionary*>(ref);
            if (rowInt(r, "zhang_id") != 1 || rowInt(r, "jie_id") != 1 ||
                rowInt(r, "xiaoguan_id") != stage)
                continue;
            r->setObject(engine::String::create(types), "connection_type");
            r->setObject(engine::String::create(angles), "angle");
            r->setObject(engine::String::create(curves), "curve_pos");
            r->setObject(engine::String::create(points), "path_point");
        }
    }
    // The rows of one chapter dropped from the normal table.
    void dropChapter(int zhang) {
        // The rows to keep are gathered first, so the table is not changed while it is being
        // walked. The table object itself stays and is refilled.
        engine::Array* keep = engine::Array::create();
        for (engine::Ref* r : *data->tables.ptfb)
            if (rowInt(r, "zhang_id") != zhang) keep->addObject(r);
        data->tables.ptfb->removeAllObjects();
        data->tables.ptfb->addObjectsFromArray(keep);
    }
};

// With the progress {1, 2, 3}, section 1 is behind the player and full, section 2 has stages 1 and
// 2 cleared and reads 2-5, and section 3 is locked. With {1, 3, 6} the count for section 3 is 6 -
// 1 = 5, which clears it and leaves no section marked as new.
TEST_F(StoryMapTest, SectionListCountsAndLocksByTheNormalProgress) {
    struct Case {
        FbJindu progress;
        const char* sections[3];
    } cases[] = {
        {{1, 2, 3},
         {"5-5 clear.png bright touch", "2-5 new.png bright touch", "0-5 - grey locked"}},
        {{1, 1, 1}, {"0-5 new.png bright touch", "0-5 - grey locked", "0-5 - grey locked"}},
        {{2, 1, 1},
         {"5-5 clear.png bright touch", "5-5 clear.png bright touch",
          "5-5 clear.png bright touch"}},
        // Past the last stage of the section: the progress points at a stage it has not.
        {{1, 3, 6},
         {"5-5 clear.png bright touch", "5-5 clear.png bright touch",
          "5-5 clear.png bright touch"}},
    };
    for (const Case& c : cases) {
        data->playerInfo->setPtJindu(new FbJindu(c.progress));
        data->playerInfo->setHdJindu(new FbJindu{1, 1, 1});  // the hard progress plays no part
        GushiWaiNew* map = openChapterMap();
        const std::string what = std::to_string(c.progress.zhang) + "," +
                                 std::to_string(c.progress.jie) + "," +
                                 std::to_string(c.progress.guan);
        // Asserted before the loop, which reads exactly three rows.
        ASSERT_EQ(map->sectionList()->getItems().size(), 3u) << what;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(section(map, i), c.sections[i]) << what << " " << i;
        // Keeps one chapter map in the scene at a time.
        map->removeFromParentAndCleanup(true);
    }
    // The progress of the last case is still set here; the two texts checked are those of the
    // first chapter.
    openChapterMap();
    EXPECT_EQ(labelText("panel_tou/img_zhangjiedi/lab_zhangjieming"), "第1章");
    EXPECT_EQ(labelText("lab_guanqiaming"), "黑风寨：山贼盘踞山道");
}

TEST_F(StoryMapTest, PagingMovesOneChapterPerTurnAndStopsAtTheEnds) {
    // A third chapter, so that a turn can jump two pages.
    engine::Array* extra = data->getFbZhangInfoById(2, 0);
    // Each row is copied into a new dictionary, since a new zhang_id written into the row itself
    // would turn chapter 2 into chapter 3 instead of adding one.
    for (engine::Ref* r : *extra) {
        engine::Dictionary* copy = engine::Dictionary::create();
        for (const std::string& key : dynamic_cast<engine::Dictionary*>(r)->allStringKeys())
            copy->setObject(dynamic_cast<engine::Dictionary*>(r)->objectForKey(key), key);
        // Has to follow the loop, which copies the old zhang_id of 2 along with the other fields.
        copy->setObject(engine::String::create("3"), "zhang_id");
        data->tables.ptfb->addObject(copy);
    }
    GushiWaiNew* map = openChapterMap();
    auto* pages = dynamic_cast<engine::PageView*>(widget("panel_tou/PageView_ditu"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->getPages().size(), 3u);
    EXPECT_TRUE(widget("panel_tou/btn_next")->isVisible());
    struct Turn {
        // Writing the chapter separately from the page brings the two out of step, so that a turn
        // can meet the last chapter on a page that is not the last.
        int setZhang;  // curZhangId written before the turn (0: left as it is)
        size_t page;
        int zhang;
    } turns[] = {
        {0, 2, 2},             // two pages on: one chapter on
        {0, 1, 1}, {0, 0, 1},  // back on chapter 1 (page 1 to 0 with the list on chapter 1 already)
        {3, 1, 3},             // forward on the last chapter
        {1, 0, 1},             // back on chapter 1
    };
    // The direction of the turn counts, not the page reached. From chapter 1, page 0 to 2 gives
    // chapter 2, page 2 to 1 gives chapter 1, and page 1 to 0 stays at 1, the lower end. With
    // chapter 3 written, page 0 to 1 stays at 3, the upper end.
    for (const Turn& t : turns) {
        if (t.setZhang) data->curZhangId = t.setZhang;
        pages->scrollToPage(t.page);
        EXPECT_EQ(data->curZhangId, t.zhang) << t.page;
        // The list follows every change of chapter.
        if (!t.setZhang) {
            // Compared only for turns that start from the map's own chapter. In the other two the
            // chapter stays as the test wrote it, so there is no change for the list to follow.
            EXPECT_EQ(labelText("panel_tou/img_zhangjiedi/lab_zhangjieming"),
                      "第" + std::to_string(t.zhang) + "章");
        }
    }
    (void)map;
}

TEST_F(StoryMapTest, OneChapterHidesTheArrowsAndOpensOnTheChapterShown) {
    // Before the opening, because the map takes its pages from the table. One of the two chapters
    // remains, so there is nowhere to turn to.
    dropChapter(2);
    openChapterMap();
    for (const char* arrow : {"panel_tou/btn_prev", "panel_tou/btn_next"}) {
        EXPECT_FALSE(widget(arrow)->isVisible()) << arrow;
        // Being hidden and being disabled are separate states of a widget, so both are checked.
        EXPECT_FALSE(widget(arrow)->isEnabled()) << arrow;
    }
}

TEST_F(StoryMapTest, TheMapOpensOnThePageOfTheChapterInTheList) {
    data->curZhangId = 2;
    openChapterMap();
    auto* pages = dynamic_cast<engine::PageView*>(widget("panel_tou/PageView_ditu"));
    // Pages count from 0 and chapters from 1, so chapter 2 is page 1.
    EXPECT_EQ(pages->getCurPageIndex(), 1u);
    EXPECT_EQ(labelText("panel_tou/img_zhangjiedi/lab_zhangjieming"), "第2章");
}

TEST_F(StoryMapTest, ASectionOpensItsStageMapAndBackRefreshesTheList) {
    data->playerInfo->setPtJindu(new FbJindu{1, 2, 2});
    GushiWaiNew* map = openChapterMap();
    // Registered before the taps, so that the post made on the way back is counted.
    record("refresh_zhang");
    // Items count from 0, so index 1 is section 2, which the progress {1, 2, 2} has unlocked.
    engine::Widget* second = map->sectionList()->getItem(1)->getChildByName("btn_itembg");
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(second));
    EXPECT_EQ(data->curJieId, 2);
    GushiNei* stages = childOf<GushiNei>(map);
    ASSERT_NE(stages, nullptr);
    EXPECT_EQ(stages->problems(), 0);
    // A locked section takes no touch.
    engine::Widget* third = map->sectionList()->getItem(2)->getChildByName("btn_itembg");
    EXPECT_FALSE(third->isTouchEnabled());

    // Written while the stage map is open. The chapter map underneath is not opened again, so its
    // rows can change only through the refresh on the way back: section 2 goes from 1-5 to 5-5 and
    // section 3 unlocks.
    data->playerInfo->setPtJindu(new FbJindu{1, 3, 1});  // won meanwhile
    ASSERT_TRUE(tap("img_di/img_fanhui/Btn_fanhui"));
    EXPECT_EQ(childOf<GushiNei>(map), nullptr);
    EXPECT_EQ(postsOf("refresh_zhang"), 1);
    EXPECT_EQ(section(map, 1), "5-5 clear.png bright touch");
    EXPECT_EQ(section(map, 2), "0-5 new.png bright touch");
}

// The ending of the picture tells the state: 3 for a cleared stage, 1 for the one to play next, 5
// for a locked one, and the fifth stage uses the boss pictures. With {1, 1, 3} stages 1 and 2 end
// in 3, stage 3 ends in 1, and stages 4 and 5 end in 5 and take no touch.
TEST_F(StoryMapTest, StageLooksByProgressInBothTabs) {
    struct Case {
        FbJindu normal, hard;
        int jie;
        std::vector<std::string> normalLooks, hardLooks;
    } cases[] = {
        {{1, 1, 3},
         {1, 1, 1},
         1,
         {"1:putong_3.png", "2:putong_3.png", "3:putong_1.png", "4:putong_5.png/locked",
          "5:boss_5.png/locked"},
         {"1:putong_1.png", "2:putong_5.png/locked", "3:putong_5.png/locked",
          "4:putong_5.png/locked", "5:boss_5.png/locked"}},
        // Cleared in normal, not reached in hard.
        {{1, 2, 1},
         {1, 1, 5},
         2,
         {"1:putong_1.png", "2:putong_5.png/locked", "3:putong_5.png/locked",
          "4:putong_5.png/locked", "5:boss_5.png/locked"},
         {"1:putong_5.png/locked", "2:putong_5.png/locked", "3:putong_5.png/locked",
          "4:putong_5.png/locked", "5:boss_5.png/locked"}},
        {{2, 1, 1},
         {1, 1, 5},
         1,
         {"1:putong_3.png", "2:putong_3.png", "3:putong_3.png", "4:putong_3.png", "5:boss_3.png"},
         {"1:putong_3.png", "2:putong_3.png", "3:putong_3.png", "4:putong_3.png", "5:boss_1.png"}},
    };
    for (const Case& c : cases) {
        data->playerInfo->setPtJindu(new FbJindu(c.normal));
        data->playerInfo->setHdJindu(new FbJindu(c.hard));
        GushiNei* stages = openStageMap(1, c.jie);
        EXPECT_EQ(stageLooks(stages, 0), c.normalLooks);
        // The case before left fbMode at 1, so this also shows that opening a stage map goes back
        // to the normal mode.
        EXPECT_EQ(data->fbMode, 0);
        EXPECT_TRUE(widget("img_di/panel_jiandan")->isVisible());
        EXPECT_FALSE(widget("img_di/panel_kunnan")->isVisible());
        ASSERT_TRUE(tap("img_di/image_tou/Btn_kunnan"));
        EXPECT_EQ(data->fbMode, 1);
        EXPECT_FALSE(widget("img_di/panel_jiandan")->isVisible());
        EXPECT_TRUE(widget("img_di/panel_kunnan")->isVisible());
        EXPECT_TRUE(stages->pathPanel(0)->getChildren().empty());  // redrawn from scratch
        EXPECT_EQ(stageLooks(stages, 1), c.hardLooks);
        // The tab in use has fenye1.png and the other one fenye2.png, so the two pictures must
        // have changed places with the mode.
        auto* hardTab = dynamic_cast<engine::Button*>(widget("img_di/image_tou/Btn_kunnan"));
        auto* normalTab = dynamic_cast<engine::Button*>(widget("img_di/image_tou/Btn_jiandan"));
        EXPECT_EQ(hardTab->getNormalPicture().getName(), "fenye1.png");
        EXPECT_EQ(normalTab->getNormalPicture().getName(), "fenye2.png");
        stages->removeFromParentAndCleanup(true);
    }
}

TEST_F(StoryMapTest, RoadsAndDotsByConnectionType) {
    // The normal tab's anchors, as the layout places them (1-based numbers).
    setRoad(1, "", "", "", "");                       // no segment: nothing
    setRoad(2, "1", "270", "0", "");                  // one straight segment: a road, no dot
    // The three segments start at anchors 9, 8 and 7: the stage's own, then the two path points,
    // each of which gets a dot. Type 1 draws daolu1 at the segment's start, -1 draws nothing
    // though its dot stays, and type 2 draws daolu2 at the curve anchor given by the third list,
    // here 2.
    setRoad(3, "1,-1,2", "90,0,45", "0,0,2", "8,7");  // straight, none, curved
    // Two segments but a single angle, so a missing entry is covered as well.
    setRoad(4, "1,1", "90", "0", "99");               // a path point off the anchors
    // Must exist before the map opens, since the messages come while the roads are drawn.
    test::LogCapture log;
    GushiNei* stages = openStageMap(1, 1);
    std::vector<std::string> expected = {
        // stage 2 (guan_pos 5): a road from its own anchor
        "daolu1.png@444,80 r270 z7",
        // stage 3 (guan_pos 9): dots at 8 and 7, a road at 9, none, a curve at curve anchor 2
        "guanqia4.png@444,240 r0 z8",
        "daolu1.png@348,240 r90 z7",
        "guanqia4.png@540,200 r0 z8",
        "daolu2.png@60,360 r45 z7",
        // stage 4 (guan_pos 13): the dot at 99 and the road from it are left out; the first
        // road has its angle, the second none
        "daolu1.png@60,400 r90 z7",
        // stage 5 as the content has it: 16, 15, 14 and roads at 17, 16, 15, 14
        "guanqia4.png@348,400 r0 z8",
        "daolu1.png@444,400 r270 z7",
        "guanqia4.png@252,400 r0 z8",
        "daolu1.png@348,400 r270 z7",
        "guanqia4.png@156,400 r0 z8",
        "daolu1.png@252,400 r270 z7",
        "daolu1.png@156,400 r270 z7",
    };
    std::vector<std::string> drawn = pieces(stages, 0);
    // Both lists are sorted because the order in which pieces are added is not part of the check;
    // their z-order is already in the text.
    std::sort(expected.begin(), expected.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, expected);
    // Once for the dot, once for the road that would start there.
    EXPECT_EQ(log.count("stage 1-1-4: path point 99 is not an anchor point"), 2);
    // Everything fades in over 0.7 s.
    auto* first = dynamic_cast<engine::Button*>(stages->pathPanel(0)->getChildByName("1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPosition(), engine::Vec2(60, 80));
    EXPECT_EQ(first->getZOrder(), 8);
    // One step after the opening the fade has only begun; 0.8 s more lead past its end.
    EXPECT_LT(first->getOpacity(), 255);
    seconds(0.8);
    EXPECT_EQ(first->getOpacity(), 255);
}

TEST_F(StoryMapTest, AStageWithAConversationTalksFirstThenPrepares) {
    // Makes stages 1 to 5 of the normal mode playable, so that stage 2 takes the tap.
    data->playerInfo->setPtJindu(new FbJindu{1, 1, 5});
    GushiNei* stages = openStageMap(1, 1);
    // Stage 2 has no opening conversation: the preparation opens at once.
    ASSERT_TRUE(tap("img_di/panel_jiandan/img_jiandan_jieditu/panle_lujing/2"));
    EXPECT_EQ(data->curXiaoguanId, 2);
    EXPECT_EQ(childOf<ConversationLayer>(stages), nullptr);
    Zhunbei* preparation = childOf<Zhunbei>(stages);
    ASSERT_NE(preparation, nullptr);
    // Cleared away so that the later searches for a preparation find the one opened after the
    // talk.
    preparation->removeFromParentAndCleanup(true);

    // Stage 1 talks first, in either mode.
    ASSERT_TRUE(tap("img_di/image_tou/Btn_kunnan"));
    data->playerInfo->setHdJindu(new FbJindu{1, 1, 2});
    // The tab was drawn with the old hard progress when it was tapped, so it is redrawn for the
    // new one.
    stages->updateFbModel(1);
    ASSERT_TRUE(tap("img_di/panel_kunnan/img_kunnan_jieditu/panle_lujing/1"));
    EXPECT_EQ(data->curXiaoguanId, 1);
    ConversationLayer* talk = childOf<ConversationLayer>(stages);
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(childOf<Zhunbei>(stages), nullptr);
    for (size_t line = 0; line < talk->lineCount(); ++line) tap("Img_di");
    EXPECT_EQ(childOf<ConversationLayer>(stages), nullptr);
    preparation = childOf<Zhunbei>(stages);
    ASSERT_NE(preparation, nullptr);
    // The stage must reach the preparation and curFbInfo alike, although the talk came between the
    // tap and the opening.
    EXPECT_EQ(preparation->stage().xiaoguan_id, 1);
    EXPECT_EQ(data->curFbInfo.xiaoguan_id, 1);
    EXPECT_EQ(data->fbMode, 1);
}

TEST_F(StoryMapTest, ARefreshAfterTheBattleRedrawsTheModeItNames) {
    data->playerInfo->setPtJindu(new FbJindu{1, 1, 2});
    GushiNei* stages = openStageMap(1, 1);
    // Written after the map was drawn in normal mode, so the hard looks checked below can come
    // only from the redraw.
    data->playerInfo->setHdJindu(new FbJindu{1, 1, 3});
    engine::NotificationCenter::getInstance()->postNotification("refresh_gushinei_xiaoguan",
                                                                engine::Integer::create(1));
    EXPECT_EQ(data->fbMode, 1);
    // Index 2 is stage 3, the one to play next in the hard progress just set.
    EXPECT_EQ(stageLooks(stages, 1)[2], "3:putong_1.png");
    EXPECT_TRUE(stages->pathPanel(0)->getChildren().empty());
}

// Step 8 darkens the window around a fixed point, higher on the taller window; the first section
// row, which the hint names and which takes the tap, must lie in that hole on both.
TEST_F(StoryMapTest, TheFirstSectionLiesInTheGuidesHoleOnBothWindowHeights) {
    for (float height : {960.0f, 1136.0f}) {
        SCOPED_TRACE(height);
        // Set before the map is created, so that the layout and the guide's mask are built for
        // this height.
        engine::Director::getInstance()->setFrameSize(640, height);
        data->isXinshou = true;
        GushiWaiNew* map = openChapterMap();
        auto* step8 = dynamic_cast<Xinshouyindao*>(map->guideOverlay());
        ASSERT_NE(step8, nullptr);
        auto* mask = dynamic_cast<engine::ClippingNode*>(
            step8->layoutRoot()->getChildByTag(Xinshouyindao::kMaskTag));
        ASSERT_NE(mask, nullptr);
        auto* stencil = dynamic_cast<engine::DrawNode*>(mask->getStencil());
        ASSERT_NE(stencil, nullptr);
        const std::vector<engine::Vec2>& corners = stencil->getPrimitives().at(0).points;
        // The stencil's first shape is taken as an upright rectangle: point 0 is its lower left
        // corner and point 2 the opposite one, and their differences give width and height.
        const engine::Rect hole(corners[0].x, corners[0].y, corners[2].x - corners[0].x,
                                corners[2].y - corners[0].y);
        engine::Widget* row = map->sectionList()->getItem(0);
        ASSERT_NE(row, nullptr);
        engine::Widget* button = engine::Widget::findWidget(row, "btn_itembg");
        ASSERT_NE(button, nullptr);
        // The AR conversion counts from the anchor point, so a zero vector gives the place of the
        // button's anchor in the window, the same space the hole is compared in.
        const engine::Vec2 centre = button->convertToWorldSpaceAR(engine::Vec2());
        EXPECT_TRUE(hole.containsPoint(centre))
            << "row at (" << centre.x << ", " << centre.y << "), hole " << hole.getMinX() << ".."
            << hole.getMaxX() << " x " << hole.getMinY() << ".." << hole.getMaxY();
        map->removeFromParent();
        step(1);
    }
    // The frame size belongs to the director that the tests share, so it is put back for those
    // that follow.
    engine::Director::getInstance()->setFrameSize(640, 960);
}

TEST_F(StoryMapTest, GuideFromTheFirstSectionToTheEnhanceTab) {
    data->isXinshou = true;
    record("MSG_XSYD_20");
    GushiWaiNew* map = openChapterMap();
    auto* step8 = dynamic_cast<Xinshouyindao*>(map->guideOverlay());
    ASSERT_NE(step8, nullptr);
    EXPECT_EQ(step8->getStep(), 8);
    EXPECT_EQ(step8->getZOrder(), 999);
    EXPECT_EQ(step8->getTag(), 123123);

    // A wrong section on purpose: the guide's step has to set section 1 itself instead of using
    // what was left in data.
    data->curJieId = 3;
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_9",
                                                                engine::Integer::create(9));
    EXPECT_EQ(map->guideOverlay(), nullptr);
    EXPECT_EQ(data->curJieId, 1);
    GushiNei* stages = childOf<GushiNei>(map);
    ASSERT_NE(stages, nullptr);
    // From here the overlay belongs to the stage map; the chapter map has already dropped its own.
    auto* step10 = dynamic_cast<Xinshouyindao*>(stages->guideOverlay());
    ASSERT_NE(step10, nullptr);
    EXPECT_EQ(step10->getStep(), 10);

    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_10",
                                                                engine::Integer::create(10));
    EXPECT_EQ(stages->guideOverlay(), nullptr);
    EXPECT_EQ(data->curXiaoguanId, 1);
    // The guide's notification chooses stage 1 just as a tap would, so its opening talk comes
    // first here too.
    EXPECT_NE(childOf<ConversationLayer>(stages), nullptr);

    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_18",
                                                                engine::Integer::create(18));
    auto* step18 = dynamic_cast<Xinshouyindao*>(stages->guideOverlay());
    ASSERT_NE(step18, nullptr);
    EXPECT_EQ(step18->getStep(), 18);
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_19",
                                                                engine::Integer::create(19));
    step(1);
    EXPECT_EQ(childOf<GushiNei>(map), nullptr);
    // An assertion, because back() on an empty list is undefined. Only MSG_XSYD_20 is recorded, so
    // the last entry is that post with its number.
    ASSERT_EQ(postsOf("MSG_XSYD_20"), 1);
    EXPECT_EQ(posted.back().second, 20);
}

}  // namespace

namespace {

TEST_F(StoryMapTest, TheStoryTabOfTheMainSceneOpensTheChapterMap) {
    // Keeps the sign-in pop-up from opening over the tabs.
    data->loginPrizeTaken = 1;
    data->isXinshou = true;
    engine::Director::getInstance()->replaceScene(MainScene::scene());
    step(1);
    auto* main = dynamic_cast<MainScene*>(topScreen());
    ASSERT_NE(main, nullptr);
    // Guide step 7's notification opens the story tab, whose chapter map lays step 8.
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_8",
                                                                engine::Integer::create(8));
    auto* map = dynamic_cast<GushiWaiNew*>(main->tabLayer());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->problems(), 0);
    ASSERT_NE(map->guideOverlay(), nullptr);
    engine::NotificationCenter::getInstance()->postNotification("111111");  // the overlay goes
    // Cleared before the tab is opened again, so that the new chapter map lays no overlay.
    data->isXinshou = false;
    ASSERT_TRUE(tap("Img_xiadi/Btn_shouye"));
    EXPECT_NE(dynamic_cast<Shouye*>(main->tabLayer()), nullptr);
    ASSERT_TRUE(tap("Img_xiadi/Btn_gushi"));
    // The pointer has to be fetched again: the home tab took the place of the first map, and this
    // is another one.
    map = dynamic_cast<GushiWaiNew*>(main->tabLayer());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->guideOverlay(), nullptr);
    EXPECT_EQ(map->sectionList()->getItems().size(), 3u);
}

}  // namespace

namespace {

// The player's way from the story tab to the battle, by taps only.
TEST_F(StoryMapTest, FromTheStoryTabThroughTheTalkAndThePreparationToTheBattle) {
    data->loginPrizeTaken = 1;
    engine::Director::getInstance()->replaceScene(MainScene::scene());
    step(1);
    ASSERT_TRUE(tap("Img_xiadi/Btn_gushi"));
    auto* main = dynamic_cast<MainScene*>(topScreen());
    auto* map = dynamic_cast<GushiWaiNew*>(main->tabLayer());
    ASSERT_NE(map, nullptr);
    // Tapped through the widget itself, because the row is chosen by its index in the list and not
    // by a path.
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(
        map->sectionList()->getItem(0)->getChildByName("btn_itembg")));
    ASSERT_TRUE(tap("img_di/panel_jiandan/img_jiandan_jieditu/panle_lujing/1"));
    GushiNei* stages = childOf<GushiNei>(map);
    ASSERT_NE(stages, nullptr);
    ConversationLayer* talk = childOf<ConversationLayer>(stages);
    ASSERT_NE(talk, nullptr);
    // Read before the taps, since the last one closes the talk and talk must not be used after
    // that.
    const size_t lines = talk->lineCount();
    for (size_t line = 0; line < lines; ++line) ASSERT_TRUE(tap("Img_di")) << line;
    Zhunbei* preparation = childOf<Zhunbei>(stages);
    ASSERT_NE(preparation, nullptr);
    ASSERT_TRUE(tap("img_zhong/panel_shang/btn_jinru"));
    auto* choice = childOf<Haoyouxuanze>(preparation);
    ASSERT_NE(choice, nullptr);

    // No server answers here, so the test fills in the friend list and posts the notification that
    // the answer would bring. The fid is also the name of the friend's widget, which is why the
    // tap goes to "77".
    FriendInfo partner;
    partner.fid = 77;
    partner.fcid = 1010;
    std::snprintf(partner.fname, sizeof partner.fname, "%s", "友");
    data->playerInfo->randomFriends = {partner};
    engine::NotificationCenter::getInstance()->postNotification("MSG_GETRANDOMFRIENDLIST_509");
    ASSERT_TRUE(tap("77"));
    ASSERT_TRUE(tap("img_zhong/Button_tiaozhan"));
    // Posted by hand as well; it is what takes the player from the friend choice to the battle.
    engine::NotificationCenter::getInstance()->postNotification("MSG_NEWZHANDOUKAISHI_253");
    step(1);
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    EXPECT_NE(childOf<Zhandou>(running), nullptr);
    EXPECT_EQ(data->playerInfo->battleFriend.fid, 77);
    // Packs the three ids into one number, 1 * 100 + 1 * 10 + 1 = 111, so that one comparison
    // covers chapter, section and stage.
    EXPECT_EQ(
        data->curFbInfo.zhang_id * 100 + data->curFbInfo.jie_id * 10 + data->curFbInfo.xiaoguan_id,
        111);
    // The casts give the four different pointers one type, which the braced list needs for the
    // loop.
    for (ScreenBase* screen :
         {static_cast<ScreenBase*>(map), static_cast<ScreenBase*>(stages),
          static_cast<ScreenBase*>(preparation), static_cast<ScreenBase*>(choice)})
        EXPECT_EQ(screen->problems(), 0) << screen->screenName();
}

}  // namespace
