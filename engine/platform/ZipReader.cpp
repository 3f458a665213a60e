#include "platform/ZipReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;

uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

ZipReader::~ZipReader() {
    if (file_) fclose(file_);
}

bool ZipReader::readAt(uint64_t offset, void* out, size_t size) {
    if (offset > fileSize_ || size > fileSize_ - offset) return false;
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           fread(out, 1, size, file_) == size;
}

bool ZipReader::open(const std::string& path) {
    if (file_) fclose(file_);
    entries_.clear();
    file_ = fopen(path.c_str(), "rb");
    if (!file_ || fseeko(file_, 0, SEEK_END) != 0) return false;
    fileSize_ = static_cast<uint64_t>(ftello(file_));
    if (fileSize_ < kEndSize) return false;

    // The end record sits in the last 22 + 65535 (comment) bytes.
    const uint64_t tail = std::min<uint64_t>(fileSize_, kEndSize + 0xFFFF);
    std::vector<unsigned char> end(tail);
    if (!readAt(fileSize_ - tail, end.data(), end.size())) return false;
    long at = -1;
    for (long i = static_cast<long>(tail - kEndSize); i >= 0; --i) {
        if (le32(&end[static_cast<size_t>(i)]) == kEndSignature) {
            at = i;
            break;
        }
    }
    if (at < 0) return false;
    const unsigned char* e = &end[static_cast<size_t>(at)];
    const uint16_t count = le16(e + 10);
    const uint32_t directorySize = le32(e + 12);
    const uint32_t directoryOffset = le32(e + 16);
    const uint64_t endOffset = fileSize_ - tail + static_cast<uint64_t>(at);
    if (le16(e + 4) != 0 || le16(e + 6) != 0 || count == 0xFFFF || directoryOffset == 0xFFFFFFFF ||
        uint64_t{directoryOffset} + directorySize > endOffset)
        return false;  // split or ZIP64 archives are not supported
    directoryOffset_ = directoryOffset;

    std::vector<unsigned char> directory(directorySize);
    if (!readAt(directoryOffset, directory.data(), directory.size())) return false;
    size_t pos = 0;
    for (uint16_t i = 0; i < count; ++i) {
        if (directory.size() - pos < kCentralSize) return false;
        const unsigned char* c = &directory[pos];
        if (le32(c) != kCentralSignature) return false;
        const uint16_t flags = le16(c + 8);
        Entry entry;
        entry.method = le16(c + 10);
        entry.crc = le32(c + 16);
        entry.compressedSize = le32(c + 20);
        entry.size = le32(c + 24);
        const size_t nameLength = le16(c + 28);
        const size_t extraLength = le16(c + 30);
        const size_t commentLength = le16(c + 32);
        entry.localHeaderOffset = le32(c + 42);
        if (directory.size() - pos - kCentralSize < nameLength + extraLength + commentLength)
            return false;
        if ((flags & 1) != 0 || (entry.method != 0 && entry.method != 8) ||
            entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF ||
            entry.localHeaderOffset == 0xFFFFFFFF)
            return false;  // encrypted, an unknown method, or ZIP64 sizes
        entry.name.assign(reinterpret_cast<const char*>(c + kCentralSize), nameLength);
        entries_.push_back(std::move(entry));
        pos += kCentralSize + nameLength + extraLength + commentLength;
    }
    return true;
}

bool ZipReader::extract(const Entry& entry, const std::function<bool(const char*, size_t)>& sink) {
    unsigned char local[kLocalSize];
    if (!file_ || !readAt(entry.localHeaderOffset, local, sizeof local) ||
        le32(local) != kLocalSignature)
        return false;
    const uint64_t dataOffset =
        uint64_t{entry.localHeaderOffset} + kLocalSize + le16(local + 26) + le16(local + 28);
    if (dataOffset > directoryOffset_ || entry.compressedSize > directoryOffset_ - dataOffset ||
        fseeko(file_, static_cast<off_t>(dataOffset), SEEK_SET) != 0)
        return false;

    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t produced = 0;
    auto emit = [&](const char* bytes, size_t n) {
        produced += n;
        if (produced > entry.size) return false;  // more than announced: refuse early
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(n));
        return n == 0 || sink(bytes, n);
    };
    char in[16384];
    char out[32768];
    uint64_t left = entry.compressedSize;
    if (entry.method == 0) {
        while (left > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof in));
            if (fread(in, 1, n, file_) != n || !emit(in, n)) return false;
            left -= n;
        }
    } else {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
        int status = Z_OK;
        bool ok = true;
        while (ok && status != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (left == 0) {
                    ok = false;  // the stream ends before its data does
                    break;
                }
                const size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof in));
                if (fread(in, 1, n, file_) != n) {
                    ok = false;
                    break;
                }
                left -= n;
                z.next_in = reinterpret_cast<Bytef*>(in);
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) ok = false;
            if (ok) ok = emit(out, sizeof out - z.avail_out);
        }
        inflateEnd(&z);
        if (!ok) return false;
    }
    return produced == entry.size && crc == entry.crc;
}

}  // namespace engine
