/*
 * Gives UI tests a scratch folder, a log recorder, a minimal PNG and a clean engine state around
 * each test. ContentFolder and LogCapture change global state in their constructors and put the
 * earlier state back in their destructors, so nested ones must end in reverse order.
 */
#include "engine/ui/UiTestSupport.h"

#include "platform/FileUtils.h"
#include "scene/ArmatureDataManager.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TextureCache.h"
#include "support/TestEnv.h"
#include "ui/LayoutAnimation.h"
#include "ui/LayoutReader.h"
#include "ui/TouchDispatcher.h"

namespace engine {
namespace test {

ContentFolder::ContentFolder(const std::string& name)
    : path_(tova::test::TestEnv::makeDir(name)),
      savedSearchPaths_(FileUtils::getInstance()->getSearchPaths()) {
    // The old paths are already saved by the initializer list, so the destructor's restore leaves
    // this folder out.
    FileUtils::getInstance()->addSearchPath(path_, true);
}

ContentFolder::~ContentFolder() {
    FileUtils::getInstance()->setSearchPaths(savedSearchPaths_);
}

void ContentFolder::write(const std::string& relative, const std::string& bytes) const {
    tova::test::writeFile(path_ + relative, bytes);
}

LogCapture::LogCapture() {
    previous_ = setLogSink([this](const std::string& line) { lines.push_back(line); });
}

LogCapture::~LogCapture() {
    setLogSink(previous_);
}

std::string pngHeader(unsigned width, unsigned height) {
    // The explicit length matters most in the pieces below, where a plain literal would end at its
    // first zero byte.
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += std::string("\0\0\0\x0dIHDR", 8);
    // Each number goes out as four bytes, highest first: 300 becomes 00 00 01 2c.
    for (unsigned value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xff);
    bytes += std::string("\x08\x06\0\0\0", 5);
    return bytes;
}

void clearUiCaches() {
    TouchDispatcher::getInstance()->reset();
    LayoutAnimationManager::getInstance()->purge();
    LayoutReader::getInstance()->purge();
    ArmatureDataManager::getInstance()->removeAll();
    AutoreleasePool::getInstance()->clear();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    TextureCache::getInstance()->removeAllTextures();
}

void UiTest::SetUp() {
    Director::getInstance()->reset();
    clearUiCaches();
    EngineTest::SetUp();
}

void UiTest::TearDown() {
    Director::getInstance()->reset();
    clearUiCaches();
    EngineTest::TearDown();
}

}  // namespace test
}  // namespace engine
