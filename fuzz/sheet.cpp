// Sprite sheets: an arbitrary sheet file is read into the frame cache, its frames looked up, then
// the sheet and every unused frame dropped again.
#include "FuzzSupport.h"
#include "base/Ref.h"
#include "scene/SpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = tova::fuzz::writeScratch("sheet.plist", data, size);
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(path);
    cache->getSpriteFrameByName("a.png");
    cache->removeSpriteFramesFromFile(path);
    cache->removeUnusedSpriteFrames();
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
