// The user-default store over an arbitrary "UserDefault.xml": read, queried, then a value written
// and the store flushed and read back, which must give the value as it was set.
#include "platform/UserDefault.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tova::fuzz::Input in(data, size);
    const std::string key = in.text(32);
    const std::string value = in.text(64);
    const std::string file = in.rest();
    const std::string path = tova::fuzz::writeScratch(
        "UserDefault.xml", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->setFilePath(path);
    defaults->getBoolForKey("musicOn");
    defaults->getIntegerForKey("volume", 3);
    defaults->getFloatForKey("ratio", 0.5f);
    defaults->getStringForKey(key.c_str());
    defaults->setStringForKey("fuzz", value);
    if (!defaults->flush()) return 0;
    defaults->setFilePath(path);
    if (defaults->getStringForKey("fuzz") != value.substr(0, value.find('\0'))) std::abort();
    return 0;
}
