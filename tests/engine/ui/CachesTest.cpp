/*
 * Runs the texture, sprite frame and armature caches against small files that the tests write to a
 * content folder. A picture is loaded into the texture cache, frames refer to that texture, and
 * sprites hold the frames; the sweeps then drop what has no holder outside the cache. The caches
 * are singletons shared by the tests, so counts are taken from an emptied cache or from a starting
 * value. The autorelease pool is cleared before a sweep, because a reference still waiting there
 * would count as a holder. The armature tests pass animation data through the manager to an
 * armature and play it on the virtual clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Ref.h"
#include "engine/ui/UiTestSupport.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "scene/Armature.h"
#include "scene/ArmatureDataManager.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TextureCache.h"
#include "support/TestEnv.h"

using namespace engine;
using engine::test::ContentFolder;
using engine::test::LogCapture;

// A plain load, a protected load and an empty path all answer with null alone. Callers must test
// the pointer, as no log line will tell them.
TEST(TextureCacheTest, MissingPictureGivesNothingAndReportsNothing) {
    ContentFolder content("tex-missing");
    LogCapture logs;
    EXPECT_EQ(TextureCache::getInstance()->addImage("nowhere/none.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImageEncrpy("nowhere/none.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImage(""), nullptr);
    EXPECT_TRUE(logs.lines.empty());
}

TEST(TextureCacheTest, ProtectedLoadDecodesAndReadsThePictureSize) {
    ContentFolder content("tex-protected");
    // A "protected" picture: the PNG header behind a marker the test decoder strips.
    content.write("card/medium/12_m.png", "MARK" + engine::test::pngHeader(228, 300));
    // The decoder has to be in place before the load. It takes off the four marker characters and
    // passes bytes without the marker through unchanged; the PNG header that remains yields 228 by
    // 300.
    FileUtils::getInstance()->setProtectedDecoder([](const std::string&, Data bytes) {
        const std::string text = bytes.toString();
        if (text.compare(0, 4, "MARK") != 0) return bytes;
        return Data::fromString(text.substr(4));
    });
    Texture* texture = TextureCache::getInstance()->addImageEncrpy("card/medium/12_m.png");
    // Taken out before the assertions, since a failing ASSERT leaves the test at once and the
    // decoder would stay set for later tests.
    FileUtils::getInstance()->setProtectedDecoder(nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelWidth(), 228);
    EXPECT_EQ(texture->getPixelHeight(), 300);
    // The protected load stored the texture under its path, so the plain method finds the same
    // object.
    EXPECT_EQ(TextureCache::getInstance()->addImage("card/medium/12_m.png"), texture);  // cached
}

TEST(TextureCacheTest, RemoveUnusedDropsOnlyTexturesNobodyElseHolds) {
    ContentFolder content("tex-unused");
    content.write("a.png", engine::test::pngHeader(4, 4));
    content.write("b.png", engine::test::pngHeader(8, 8));
    TextureCache* cache = TextureCache::getInstance();
    cache->removeAllTextures();
    Texture* kept = cache->addImage("a.png");
    cache->addImage("b.png");
    kept->retain();  // a widget showing it
    // The sweep goes by references, so those waiting in the pool must be dropped first. After that
    // b.png has the cache as its sole holder, while a.png has the retain as well.
    AutoreleasePool::getInstance()->clear();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("a.png"), kept);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);
    kept->release();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

TEST(SpriteFrameCacheTest, SheetFramesFollowTheUnusedRuleAndTheSheetCanBeReadAgain) {
    ContentFolder content("frames-unused");
    content.write("gongyong/gongyong0.plist", R"({"texture": "gongyong/gongyong0.png",
        "frames": {"a.png": {"rect": [0, 0, 10, 20]}, "b.png": {"rect": [10, 0, 30, 40]}}})");
    content.write("gongyong/gongyong0.png", engine::test::pngHeader(64, 64));
    const long before = Ref::liveObjects();
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("gongyong/gongyong0.plist"));
    SpriteFrame* a = cache->getSpriteFrameByName("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getWidth(), 10);
    EXPECT_EQ(a->getHeight(), 20);
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_EQ(a->getTexture()->getPixelWidth(), 64);

    a->retain();  // shown somewhere
    AutoreleasePool::getInstance()->clear();
    // Drops b.png, which nobody holds, and keeps a.png. A sheet that has lost a frame no longer
    // counts as loaded, and that lets the next call read the file again and bring b.png back.
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("a.png"), a);
    EXPECT_EQ(cache->getSpriteFrameByName("b.png"), nullptr);
    EXPECT_FALSE(cache->isSheetLoaded("gongyong/gongyong0.plist"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("gongyong/gongyong0.plist"));
    EXPECT_NE(cache->getSpriteFrameByName("b.png"), nullptr);

    cache->removeSpriteFramesFromFile("gongyong/gongyong0.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("b.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);  // the cache let go; the holder still has it
    a->release();
    AutoreleasePool::getInstance()->clear();
    // The order matters: the frame goes first, then the pool, then the texture sweep, because a
    // texture is still in use while a frame refers to it.
    TextureCache::getInstance()->removeUnusedTextures();
    EXPECT_EQ(Ref::liveObjects(), before);
}

TEST(SpriteFrameCacheTest, ASpriteKeepsItsFrameAndTextureInUse) {
    ContentFolder content("frames-sprite");
    content.write("gongyong/gongyong1.plist", R"({"texture": "gongyong/gongyong1.png",
        "frames": {"c.png": {"rect": [0, 0, 12, 14]}, "d.png": {"rect": [12, 0, 5, 5]}}})");
    content.write("gongyong/gongyong1.png", engine::test::pngHeader(32, 32));
    content.write("bg/map.png", engine::test::pngHeader(640, 960));
    const long before = Ref::liveObjects();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    ASSERT_TRUE(frames->addSpriteFramesWithFile("gongyong/gongyong1.plist"));
    Sprite* framed = Sprite::createWithSpriteFrameName("c.png");
    Sprite* filed = Sprite::create("bg/map.png");
    // A sprite for a missing file is still created: it has no picture but remembers the name asked
    // for. It is not retained, so it must not be touched after the pool is cleared below.
    Sprite* missing = Sprite::create("bg/none.png");
    framed->retain();
    filed->retain();
    EXPECT_EQ(framed->getContentSize().width, 12);
    EXPECT_EQ(filed->getContentSize().height, 960);
    EXPECT_FALSE(missing->hasPicture());
    EXPECT_EQ(missing->getPictureName(), "bg/none.png");
    AutoreleasePool::getInstance()->clear();

    // Both sprites are off the scene and kept by a retain alone, yet through them c.png and
    // bg/map.png stay in use; d.png has no sprite and goes.
    frames->removeUnusedSpriteFrames();
    TextureCache::getInstance()->removeUnusedTextures();
    EXPECT_NE(frames->getSpriteFrameByName("c.png"), nullptr);  // shown by a sprite
    EXPECT_EQ(frames->getSpriteFrameByName("d.png"), nullptr);
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey("bg/map.png"), nullptr);

    framed->release();
    filed->release();
    frames->removeUnusedSpriteFrames();
    TextureCache::getInstance()->removeUnusedTextures();
    EXPECT_EQ(Ref::liveObjects(), before);
}

TEST(SpriteFrameCacheTest, FrameMadeFromAWholeTextureUnderAName) {
    ContentFolder content("frames-single");
    content.write("card/medium/7_m.png", engine::test::pngHeader(114, 160));
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // The header is unmarked and no decoder is set here, so the protected load takes it as it
    // stands. The frame gets the texture's full 114 by 160.
    Texture* texture = TextureCache::getInstance()->addImageEncrpy("card/medium/7_m.png");
    cache->addSpriteFrame(SpriteFrame::createWithTexture(texture), "card/medium/7_m.png");
    SpriteFrame* frame = cache->getSpriteFrameByName("card/medium/7_m.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), 114);
    EXPECT_EQ(frame->getHeight(), 160);
    cache->removeSpriteFrameByName("card/medium/7_m.png");
    EXPECT_EQ(cache->getSpriteFrameByName("card/medium/7_m.png"), nullptr);
}

// There are two grades of failure. A sheet that is missing, unreadable or without a "frames"
// object is refused; a bad frame is left out while its sheet is still accepted, so a true result
// does not promise that a given frame exists.
TEST(SpriteFrameCacheTest, BadSheetsLogOneLineAndAddNothing) {
    ContentFolder content("frames-bad");
    content.write("bad/syntax.plist", R"({"frames": {"a.png": )");
    content.write("bad/noframes.plist", R"({"texture": "x.png"})");
    content.write("bad/badrect.plist", R"({"frames": {"r.png": {"rect": [0, 0, -1]}}})");
    // Found by fuzz_sheet: a document, or a frame, that is not an object made the reader throw.
    content.write("bad/notobject.plist", R"("{:"sk{")");
    content.write("bad/framelist.plist", R"({"frames": {"l.png": [0, 0, 1, 1]}})");
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    struct Case {
        const char* sheet;
        bool accepted;
        const char* logged;
    };
    const Case cases[] = {
        {"bad/missing.plist", false, "bad/missing.plist: file not found"},
        {"bad/syntax.plist", false, "bad/syntax.plist: not valid JSON"},
        {"bad/noframes.plist", false, "no \"frames\" object"},
        {"bad/badrect.plist", true, "frame r.png has no valid \"rect\""},
        {"bad/notobject.plist", false, "no \"frames\" object"},
        {"bad/framelist.plist", true, "frame l.png has no valid \"rect\""},
    };
    for (const Case& c : cases) {
        // A new capture for each sheet, so that the count of one is per sheet.
        LogCapture logs;
        EXPECT_EQ(cache->addSpriteFramesWithFile(c.sheet), c.accepted) << c.sheet;
        ASSERT_EQ(logs.lines.size(), 1u) << c.sheet;
        EXPECT_NE(logs.lines[0].find(c.logged), std::string::npos) << logs.lines[0];
    }
    EXPECT_EQ(cache->getSpriteFrameByName("r.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("l.png"), nullptr);
}

TEST(ArmatureDataTest, FileInfoAddedTwiceAndMissingFilesWork) {
    ContentFolder content("armature-data");
    content.write("hero/hero.csb", R"({"armatures": [{"name": "hero", "animations": [
        {"name": "hero_daiji", "duration": 1.5, "loop": true}, {"name": "hero_gongji", "duration": 0.5}]}]})");
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    LogCapture logs;
    manager->addArmatureFileInfo("hero/hero0.pvr.ccz", "hero/hero0.plist", "hero/hero.csb");
    // The repeat must not add the animations again, which the size of 2 below confirms. Of the
    // files named here only hero.csb exists, and neither the absent texture and plist nor the
    // wholly absent third set is logged.
    manager->addArmatureFileInfo("hero/hero0.pvr.ccz", "hero/hero0.plist", "hero/hero.csb");
    manager->addArmatureFileInfo("none/none0.pvr.ccz", "none/none0.plist", "none/none.csb");
    EXPECT_TRUE(logs.lines.empty());
    auto hero = manager->getArmatureData("hero");
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->animations.size(), 2u);
    EXPECT_EQ(hero->animations[0].name, "hero_daiji");
    EXPECT_FLOAT_EQ(hero->animations[0].duration, 1.5f);
    EXPECT_TRUE(hero->animations[0].loop);
    // The second animation has no "loop" entry in the file, and that reads as false.
    EXPECT_FALSE(hero->find("hero_gongji")->loop);
    EXPECT_EQ(manager->getArmatureData("none"), nullptr);
    // The .csb path alone identifies what to remove.
    manager->removeArmatureFileInfo("hero/hero.csb");
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(hero->animations.size(), 2u);  // a holder keeps the data it took
}

namespace {

// Adds to the UI fixture one armature named hero with two animations, so that a test can create it
// by name. The folder is a member and therefore exists before SetUp writes into it; the file is
// written before its path is given to the manager.
class ArmatureTest : public engine::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        content_.write("animate/hero/hero.csb", R"({"armatures": [{"name": "hero", "animations": [
            {"name": "hero_daiji", "duration": 0.5, "loop": true},
            {"name": "hero_gongji", "duration": 0.25}]}]})");
        ArmatureDataManager::getInstance()->addArmatureFileInfo(
            "animate/hero/hero0.pvr.ccz", "animate/hero/hero0.plist", "animate/hero/hero.csb");
    }
    ContentFolder content_{"armatures"};
};

TEST_F(ArmatureTest, PlaysNamedAnimationsForTheirLengthOnTheVirtualClock) {
    Scene* scene = runScene();
    Armature* hero = Armature::create("hero");
    ASSERT_NE(hero, nullptr);
    scene->addChild(hero, 2);
    std::vector<std::string> events;
    hero->getAnimation()->setMovementEventCallFunc(
        [&events](Armature*, MovementEventType type, const std::string& name) {
            // Indexed by the enum's value, so the order must match MovementEventType: start,
            // complete, loop.
            const char* kinds[] = {"start", "complete", "loop"};
            events.push_back(name + ":" + kinds[static_cast<int>(type)]);
        });
    ArmatureAnimation* animation = hero->getAnimation();
    EXPECT_EQ(animation->getMovementCount(), 2);
    EXPECT_FLOAT_EQ(animation->getDuration("hero_gongji"), 0.25f);

    animation->playWithIndex(1);
    EXPECT_TRUE(animation->isPlaying());
    EXPECT_EQ(animation->getCurrentMovementID(), "hero_gongji");
    frames(15);  // the first frame of the update timer only starts it: 0.2333 s
    EXPECT_TRUE(animation->isPlaying());
    frames(1);
    EXPECT_FALSE(animation->isPlaying());

    // Data dropped while it plays does not disturb it; the same file info may come again.
    animation->play("hero_daiji");
    ArmatureDataManager::getInstance()->removeArmatureFileInfo("animate/hero/hero.csb");
    // 0.5 s is 30 frames, so 31 reach the end of the first round with or without a starting frame,
    // and stay well short of the second round's end. One loop event is therefore expected.
    frames(31);
    EXPECT_TRUE(animation->isPlaying());
    // The 0 overrides the loop flag in the data, so the movement completes after one round.
    // Playing anew also reports a second start.
    animation->play("hero_daiji", -1, 0);  // the caller turns the loop off
    frames(31);
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_EQ(events, (std::vector<std::string>{"hero_gongji:start", "hero_gongji:complete",
                                                "hero_daiji:start", "hero_daiji:loop",
                                                "hero_daiji:start", "hero_daiji:complete"}));
    ArmatureDataManager::getInstance()->addArmatureFileInfo("animate/hero/hero.csb");
    EXPECT_TRUE(Armature::create("hero")->hasData());
}

// An unknown name yields an armature without data, not null, so hasData() is what callers have to
// ask. Playing by index or by name does nothing and lengths read as zero; the frames at the end
// show that it can sit in a running scene.
TEST_F(ArmatureTest, MissingArmaturePlaysNothingAndReportsZeroLengths) {
    Scene* scene = runScene();
    Armature* none = Armature::create("putonggongji");
    ASSERT_NE(none, nullptr);
    scene->addChild(none);
    EXPECT_FALSE(none->hasData());
    none->getAnimation()->playWithIndex(0);
    none->getAnimation()->play("putonggongji");
    EXPECT_FALSE(none->getAnimation()->isPlaying());
    EXPECT_EQ(none->getAnimation()->getMovementCount(), 0);
    EXPECT_EQ(none->getAnimation()->getDuration("putonggongji"), 0.0f);
    frames(5);
    none->removeFromParent();
}

}  // namespace
