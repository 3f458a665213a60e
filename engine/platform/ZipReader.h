#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct zip;

namespace engine {

// Reads a zip archive from a file, as ordinary zip tools write them (stored or deflated entries,
// data descriptors, ZIP64), each entry streamed out with its size and CRC checked. Encrypted
// entries and other compression methods are refused.
class ZipReader {
public:
    struct Entry {
        std::string name;  // as stored: may be anything, callers check it
        uint64_t index = 0;
        uint16_t method = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        bool isDirectory() const { return !name.empty() && name.back() == '/'; }
    };

    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // False when the file cannot be read or is not an archive of the supported kind.
    bool open(const std::string& path);
    const std::vector<Entry>& entries() const { return entries_; }
    // Streams the entry's bytes to `sink` (which may refuse with false); false when the entry is
    // damaged, its size or CRC does not match, or the sink refused.
    bool extract(const Entry& entry, const std::function<bool(const char*, size_t)>& sink);

private:
    void close();

    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
};

}  // namespace engine
