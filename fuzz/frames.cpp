// Frame extraction over a byte stream cut into arbitrary chunks, as the receive thread meets it:
// each chunk lands at the buffer's position (never more than the room left), then the complete
// frames are cut out. Every frame handed over must lie inside what was received.
#include "FuzzSupport.h"
#include "net/Message.h"
#include "net/SocketClient.h"

using namespace tova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // A small buffer reaches the "too long" and the compaction paths with small inputs too.
    const int capacity = 17 + in.byte() * 4;
    ByteBuffer buffer(capacity);
    size_t received = 0;
    size_t delivered = 0;
    auto deliver = [&](Message* message) {
        const int frame = message->datalength();
        if (frame < 17 || frame > capacity) std::abort();
        if (message->data.empty() || message->data.back() != '\0') std::abort();
        delivered += static_cast<size_t>(frame);
        message->release();
    };
    while (in.left() > 0) {
        const int room = buffer.getCapacity() - buffer.getPosition();
        int chunk = 1 + in.byte();
        if (chunk > room) chunk = room;
        if (static_cast<size_t>(chunk) > in.left()) chunk = static_cast<int>(in.left());
        if (chunk <= 0) break;
        const std::string bytes = [&] {
            std::string s;
            for (int i = 0; i < chunk; ++i) s.push_back(static_cast<char>(in.byte()));
            return s;
        }();
        std::memcpy(buffer.getBuffer() + buffer.getPosition(), bytes.data(), bytes.size());
        received += bytes.size();
        if (extractFrames(buffer, chunk, deliver) == FrameStatus::TooLong) break;
        if (delivered + static_cast<size_t>(buffer.getPosition()) != received) std::abort();
    }
    return 0;
}
