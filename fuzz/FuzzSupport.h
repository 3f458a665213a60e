#pragma once

// Shared set-up of the fuzz targets: a scratch folder as the writable path, the build's packed
// resources as the resource folder, and a small reader that carves values out of the input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/Ref.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

#ifndef TOVA_BINARY_DIR
#error "TOVA_BINARY_DIR names the build folder whose resources/ the targets read"
#endif

namespace tova::fuzz {

// The scratch folder of this process (ends with "/"); created, with the settings applied, once.
inline const std::string& scratch() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/tova-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        const std::string folder = std::string(made) + "/";
        setenv("TOVA_WRITABLE_PATH", (folder + "writable/").c_str(), 1);
        if (!std::getenv("TOVA_RESOURCE_DIR"))
            setenv("TOVA_RESOURCE_DIR", TOVA_BINARY_DIR "/resources/", 1);
        Settings::reload().applyToEngine();
        engine::FileUtils::getInstance()->createDirectory(folder + "writable/");
        engine::UserDefault::getInstance()->setFilePath(folder + "writable/UserDefault.xml");
        // A run that ends normally leaves nothing behind; after a crash the folder shows what
        // the target had written.
        // (A copy of its own: the function's static is gone by the time exit handlers run.)
        static const std::string* const doomed = new std::string(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*doomed, ignored);
        });
        return folder;
    }();
    return dir;
}

// Writes the bytes to a file of the scratch folder and returns its path.
inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratch() + name;
    engine::FileUtils::getInstance()->writeFile(path, data, size);
    return path;
}

// A character with some gold, diamonds and friendship points, three deck cards of a bag of four,
// nothing else, and the enhancement's main card and one material chosen.
inline void resetPlayer(TovaData* store) {
    PlayerInfo* p = store->playerInfo;
    auto* base = new BaseInfo();
    base->money = 1000;
    base->diamond = 50;
    base->friendcoin = 200;
    for (int i = 0; i < 5; ++i) base->cardgroup[i] = i < 3 ? 10 + i : -1;
    p->setBaseInfo(base);
    p->cards.clear();
    for (int seq = 10; seq < 14; ++seq) {
        CardInfo card = store->addCardAnotherPropertiesById(1000 + seq);
        card.seq = seq;
        card.id = 1000 + seq;
        card.lv = 1;
        card.nexp = 100;
        p->cards.push_back(card);
    }
    p->props.clear();
    p->equips.clear();
    p->materials.clear();
    p->transits.clear();
    store->resetAllSelectedSeq();
    store->qMaincardSeq = 10;
    store->sucaiSeqs[0] = 11;
}

// Takes values from the front of the input; an exhausted input gives zeros and empty texts.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t left() const { return size_ - at_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    int32_t i32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // A text of up to `max` bytes: a length byte, then the bytes.
    std::string text(size_t max = 255) {
        size_t n = byte();
        if (n > max) n = max;
        if (n > left()) n = left();
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }
    // Everything not taken yet.
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(data_ + at_), left());
        at_ = size_;
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace tova::fuzz
