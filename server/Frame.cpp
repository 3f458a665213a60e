/*
 * Packs a command and body into a binary frame and cuts frames back out of a byte stream. A frame
 * is 5 marker bytes, 4 zero bytes, a length, a command, then the body. FrameReader collects
 * whatever feed() receives and next() takes one frame at a time from start_, so call next() until
 * it stops returning Frame.
 */
#include "Frame.h"

namespace devserver {

namespace {
const unsigned char kMarker[5] = {0x4E, 0x25, 0x26, 0x30, 0x09};

// Most significant byte first, whatever the machine's own order: 258 is written as 0, 0, 1, 2.
void putInt(std::string& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    out.push_back(static_cast<char>((u >> 24) & 0xFF));
    out.push_back(static_cast<char>((u >> 16) & 0xFF));
    out.push_back(static_cast<char>((u >> 8) & 0xFF));
    out.push_back(static_cast<char>(u & 0xFF));
}

// Read as unsigned bytes, since a negative char would spread its sign over the higher bits.
int32_t getInt(const char* p) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) |
                                (uint32_t(b[2]) << 8) | uint32_t(b[3]));
}
}  // namespace

std::string encodeFrame(int32_t command, const std::string& body) {
    std::string out;
    out.reserve(kFrameHeader + body.size());
    out.append(reinterpret_cast<const char*>(kMarker), sizeof kMarker);
    out.append(4, '\0');
    // The length covers the command and body: a 10-byte body gives 14, in a frame of 27 bytes.
    putInt(out, static_cast<int32_t>(body.size() + 4));
    putInt(out, command);
    out += body;
    return out;
}

// Bytes already read are dropped only when all are used up or more than kMaxFrame have gathered,
// which avoids shifting the buffer on every call.
void FrameReader::feed(const char* bytes, size_t n) {
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > kMaxFrame) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes, n);
}

// NeedMore and Bad leave start_ and both outputs untouched, so a partial frame is examined again
// after the next feed(), and a bad one stays bad.
FrameReader::Next FrameReader::next(int32_t& command, std::string& body) {
    size_t held = buffer_.size() - start_;
    if (held < kFrameHeader) return Next::NeedMore;
    const char* frame = buffer_.data() + start_;
    // A peer out of step with the framing shows it here first; nothing after it can be trusted.
    for (size_t i = 0; i < 9; ++i) {
        unsigned char expected = i < 5 ? kMarker[i] : 0;
        if (static_cast<unsigned char>(frame[i]) != expected) return Next::Bad;
    }
    int32_t length = getInt(frame + 9);
    // The length counts the command word, so it is at least 4; the whole frame is length + 13.
    if (length < 4 || static_cast<size_t>(length) + 13 > kMaxFrame) return Next::Bad;
    size_t total = static_cast<size_t>(length) + 13;
    if (held < total) return Next::NeedMore;
    command = getInt(frame + 13);
    body.assign(frame + kFrameHeader, total - kFrameHeader);
    start_ += total;
    return Next::Frame;
}

}  // namespace devserver
