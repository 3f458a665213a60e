#pragma once

#include <json/json.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/TovaRecords.h"
#include "scene/Scene.h"

namespace tova {

// Turns the answers waiting in the message mailbox into data-store changes and notifications.
// Every scene that talks to the game server carries one; it ticks every 0.2 s while its scene
// runs. Main thread only.
class SocketProtocolManager : public engine::Layer {
public:
    static SocketProtocolManager* create();
    bool init() override;
    ~SocketProtocolManager() override;

    // One tick: ends one wait layer, then handles every mailbox entry in mailbox order.
    void parseProtocalAndSendNotification(float dt);

    // Handles one mailbox entry: a local error shows the connection pop-up; an answer whose body
    // is not a JSON object is dropped; a failed "result" shows its "message"; otherwise the
    // command's handler runs. Returns true when a handler ran.
    static bool handleEntry(int id, const std::string& body);
    // The commands that have a handler, each with the notification it posts, in table order.
    static std::vector<std::pair<int, std::string>> answerNotifications();
    // Told every mailbox entry handled: its command id, the answer's "result" (0 for a local
    // error or a body that is not a JSON object) and the body as it came (empty for a local
    // error). The headless player's events and its record of answers.
    using AnswerObserver = std::function<void(int id, int result, const std::string& body)>;
    static void setAnswerObserver(AnswerObserver observer);

    // Shows the message pop-up: `text` for a refusal (code 0), or the connection error `code`
    // (-1999 ... -1001), whose text the pop-up chooses. The shell installs CustomPop::show; with
    // no hook the message is logged.
    using PopUpHook = std::function<void(const char* text, long code)>;
    static void setPopUpHook(PopUpHook hook);

    static CardInfo assembleCardInfo(const Json::Value& card);
    static PropInfo assemblePropInfo(int32_t id, int32_t price, int32_t count);
    static EquipInfo assembleEquipInfo(int32_t id, int32_t price, int32_t count);
    static FriendInfo assembleFriendInfo(const Json::Value& friendInfo);
    static void assembleFbJinduInfo(const std::string& text, int32_t mode);

    // The summary line of a transit collection.
    static std::string transitSummary(int32_t money, int32_t diamond, int32_t props, int32_t cards,
                                      int32_t equips);
};

}  // namespace tova
