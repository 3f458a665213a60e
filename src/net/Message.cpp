/*
 * Decodes a frame's header fields with SocketClient's byte-order helper and a local error's text
 * through a temporary ByteBuffer.
 */
#include "net/Message.h"

#include "net/ByteBuffer.h"
#include "net/SocketClient.h"

namespace tova {

int Message::datalength() const {
    // The length field already counts the command's 4 bytes; 13 adds marker, reserved and length
    // field (5 + 4 + 4).
    return SocketClient::bytesToInt(length) + 13;
}

int Message::commandId() const {
    return SocketClient::bytesToInt(command);
}

std::string Message::errorText() const {
    ByteBuffer buffer(data.data(), 0, static_cast<int>(data.size()));
    return buffer.getUTF();
}

}  // namespace tova
