#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Reads a zip archive from a file: the central directory, then each entry streamed out with its
// size and CRC checked. Stored and deflated entries only; no ZIP64, no encryption. Every offset
// and size read from the file is checked against the file before it is used.
class ZipReader {
public:
    struct Entry {
        std::string name;  // as stored: may be anything, callers check it
        uint16_t method = 0;
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t size = 0;
        uint32_t localHeaderOffset = 0;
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
    bool readAt(uint64_t offset, void* out, size_t size);

    FILE* file_ = nullptr;
    uint64_t fileSize_ = 0;
    uint64_t directoryOffset_ = 0;  // entries' data lies before it
    std::vector<Entry> entries_;
};

}  // namespace engine
