#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace tova {

// One frame in memory. Reference-counted so that the message mailbox (an engine dictionary) can
// hold it. The network threads create Messages with new, never autoreleased: the autorelease
// pool belongs to the main thread.
class Message : public engine::Ref {
public:
    Message() = default;

    unsigned char marker[5] = {};
    unsigned char reserved[4] = {};
    unsigned char length[4] = {};   // wire order
    unsigned char command[4] = {};  // wire order
    // Outgoing: the whole encoded frame. Received: the body and one NUL. Local error: the text in
    // the byte buffer's UTF form (two-byte length, then the bytes).
    std::vector<char> data;

    // The length field plus 13: the size of the whole frame.
    int datalength() const;
    // The command id, decoded from the command bytes.
    int commandId() const;
    // The body of a received frame as text (up to its first NUL).
    const char* body() const { return data.empty() ? "" : data.data(); }
    // The text of a local error message.
    std::string errorText() const;
};

// Releases a Message when the holder goes; the dispatcher receives mailbox entries this way.
struct MessageRelease {
    void operator()(Message* message) const {
        if (message) message->release();
    }
};
using MessageRef = std::unique_ptr<Message, MessageRelease>;

}  // namespace tova
