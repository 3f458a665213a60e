// The layout reader over an arbitrary layout file: parsed afresh each time, the widget tree built,
// its sheets and animations read.
#include "FuzzSupport.h"
#include "base/Ref.h"
#include "ui/LayoutReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = tova::fuzz::writeScratch("layout.csb", data, size);
    engine::LayoutReader* reader = engine::LayoutReader::getInstance();
    reader->purge();
    reader->widgetFromFile(path);
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
