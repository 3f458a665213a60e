/*
 * Builds frames with the client's own codec and looks up mailbox entries. encodedFrame copies the
 * bytes before it releases the message, since the message owns them.
 */
#include "support/NetFixtures.h"

#include "data/TovaData.h"
#include "net/SocketClient.h"

namespace tova {
namespace test {

std::string encodedFrame(int command, const std::string& body) {
    Message* m = SocketClient::constructMessage(body.c_str(), command);
    std::string out(m->data.begin(), m->data.end());
    m->release();
    return out;
}

bool mailboxHas(int id) {
    MyLock lock(SocketClient::queueMutex());
    return TovaData::getCData()->messageMailbox->objectForKey(static_cast<long>(id)) != nullptr;
}

}  // namespace test
}  // namespace tova
