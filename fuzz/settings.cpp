// The settings file: arbitrary lines of "key = value" read over the defaults.
#include "data/Settings.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = tova::fuzz::writeScratch("tova.conf", data, size);
    tova::Settings::read(path);
    return 0;
}
