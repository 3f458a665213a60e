#pragma once

#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace tova {

// The hand-over of received messages from the network threads to the dispatcher: command id ->
// the newest undelivered message. Storing under an id already present replaces the older entry
// and moves it to the end, so entries come out in the order of their last arrival. Every
// operation takes constant time, whatever number of distinct ids a server sends. Not locked
// itself: its users hold the socket client's queue mutex.
class MessageMailbox {
public:
    MessageMailbox() = default;
    ~MessageMailbox();
    MessageMailbox(const MessageMailbox&) = delete;
    MessageMailbox& operator=(const MessageMailbox&) = delete;

    // Retains `object` (ignored when null) and releases what it replaces.
    void setObject(engine::Ref* object, long id);
    // Null when no entry has that id.
    engine::Ref* objectForKey(long id) const;
    size_t count() const { return order_.size(); }
    // Every entry in order of last insertion; the caller takes over their references.
    std::vector<std::pair<long, engine::Ref*>> takeAll();
    void removeAllObjects();

private:
    using Order = std::list<std::pair<long, engine::Ref*>>;
    Order order_;
    std::unordered_map<long, Order::iterator> byId_;
};

}  // namespace tova
