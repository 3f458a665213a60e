// The zip reader of the asset updater: an arbitrary archive is opened, each entry's name checked
// as the updater checks it, and every entry streamed out. What is streamed can never exceed the
// size the entry declares.
#include "FuzzSupport.h"
#include "platform/AssetsManager.h"
#include "platform/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = tova::fuzz::writeScratch("package.zip", data, size);
    engine::ZipReader zip;
    if (!zip.open(path)) return 0;
    for (const engine::ZipReader::Entry& entry : zip.entries()) {
        engine::AssetsManager::isSafeEntryName(entry.name);
        uint64_t streamed = 0;
        zip.extract(entry, [&](const char*, size_t n) {
            streamed += n;
            return true;
        });
        if (streamed > entry.size) std::abort();
    }
    return 0;
}
