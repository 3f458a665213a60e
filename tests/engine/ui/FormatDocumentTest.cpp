/*
 * Runs the examples of the layouts guide through the loaders they document. The fenced JSON blocks
 * are cut out of the markdown, written into a content folder and loaded as a layout, an animation,
 * a sprite sheet and an armature. The blocks are told apart only by their order in the guide, so
 * adding or moving one there means changing the indexes here. One log capture spans the loads, and
 * the test ends by requiring that it stayed empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UiTestSupport.h"
#include "scene/Armature.h"
#include "scene/ArmatureDataManager.h"
#include "scene/SpriteFrameCache.h"
#include "support/TestEnv.h"
#include "ui/Button.h"
#include "ui/LayoutAnimation.h"
#include "ui/LayoutReader.h"
#include "ui/TextField.h"

using namespace engine;
using namespace engine::test;

namespace {

// The JSON blocks of the designers' guide, in order.
std::vector<std::string> jsonBlocks() {
    const std::string text =
        tova::test::readFile(std::string(TOVA_SOURCE_DIR) + "/content/README-layouts.md");
    std::vector<std::string> blocks;
    size_t at = 0;
    // The opening fence is 8 characters with its newline, so start lands on the first character of
    // the JSON.
    while ((at = text.find("```json\n", at)) != std::string::npos) {
        const size_t start = at + 8;
        const size_t end = text.find("```", start);
        // A block without a closing fence ends the scan and is left out of the result.
        if (end == std::string::npos) break;
        blocks.push_back(text.substr(start, end - start));
        at = end + 3;
    }
    return blocks;
}

using FormatDocumentTest = UiTest;

// The guide's examples are what a designer copies first: they must load as documented.
TEST_F(FormatDocumentTest, TheGuidesExamplesLoad) {
    const std::vector<std::string> blocks = jsonBlocks();
    // Asserted, not just expected, because blocks 0 to 3 are indexed below.
    ASSERT_EQ(blocks.size(), 4u) << "layout, animation fragment, sheet, armature";
    ContentFolder content("guide");
    content.write("tovaui/example.csb", blocks[0]);
    // The second block is a member of a layout and not a whole document, so it is placed after a
    // small root and closed with a brace.
    content.write("motaidialog/motaidialog.csb",
                  R"({"root": {"class": "ImageView", "name": "root", "children": [
                      {"class": "ImageView", "name": "img_di", "children": [
                        {"class": "Layout", "name": "Panel_duihuakuang"}]}]}, )" +
                      blocks[1] + "}");
    content.write("skillname/skillname0.plist", blocks[2]);
    content.write("hero/hero.csb", blocks[3]);

    LogCapture logs;
    Widget* root = LayoutReader::getInstance()->widgetFromFile("tovaui/example.csb");
    ASSERT_NE(root, nullptr) << logs.lines.front();
    Widget* image = root->getChildByName("img_zhong");
    ASSERT_NE(image, nullptr);
    auto* login = image->getChildByName<Button>("Btn_login");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->getTitleText(), "Log in");
    EXPECT_EQ(image->getChildByName<TextField>("TextField_username")->getMaxLength(), 16);
    EXPECT_FLOAT_EQ(LayoutAnimationManager::getInstance()
                        ->getAnimation("example.csb", "dialogout")
                        ->getTotalTime(),
                    0.3f);

    ASSERT_NE(LayoutReader::getInstance()->widgetFromFile("motaidialog/motaidialog.csb"), nullptr);
    EXPECT_FLOAT_EQ(LayoutAnimationManager::getInstance()
                        ->getAnimation("motaidialog.csb", "dialogover")
                        ->getTotalTime(),
                    0.4f);

    ASSERT_TRUE(
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("skillname/skillname0.plist"));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("skill_102.png")->getY(), 40);

    ArmatureDataManager::getInstance()->addArmatureFileInfo("hero/hero.csb");
    Armature* hero = Armature::create("hero");
    EXPECT_FLOAT_EQ(hero->getAnimation()->getDuration("hero_daiji"), 2.0f);
    EXPECT_TRUE(logs.lines.empty()) << logs.lines.front();
}

}  // namespace
