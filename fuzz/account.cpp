// The account service's replies, as the transfer leaves them (text up to the first NUL), handed to
// the handler of each action: login, fast login, registration, channel registration, pay order,
// and an action without a handler.
#include "FuzzSupport.h"
#include "data/TovaData.h"
#include "net/HttpManager.h"

using namespace tova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratch();
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte() % 6;
    const std::string action = pick < 5 ? TovaData::accountActionNames[pick] : "other";
    const std::string reply = in.rest();
    HttpManager::getInstance()->receiveMsg(reply.c_str(), action);
    return 0;
}
