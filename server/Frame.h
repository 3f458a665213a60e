#pragma once

#include <cstdint>
#include <string>

namespace devserver {

// The game server's framing: a 17-byte header (five marker bytes, four zero bytes, a big-endian
// length word counting the command word and the body, a big-endian command id) and a JSON body.
constexpr size_t kFrameHeader = 17;
// The client's receive buffer holds 61440 bytes; no frame in either direction may be longer.
constexpr size_t kMaxFrame = 61440;

std::string encodeFrame(int32_t command, const std::string& body);

// Cuts frames out of a byte stream. Feed it what a read returned, then take frames until it says
// there is none complete. A header that is not ours or a length word that no frame may carry
// makes the stream unusable.
class FrameReader {
public:
    enum class Next { Frame, NeedMore, Bad };

    void feed(const char* bytes, size_t n);
    Next next(int32_t& command, std::string& body);

private:
    std::string buffer_;
    size_t start_ = 0;
};

}  // namespace devserver
