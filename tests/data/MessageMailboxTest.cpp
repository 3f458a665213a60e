/*
 * Checks a mailbox that keeps one reference-counted object per message id. A newer object pushes
 * out the older one under the same id and moves that id to the end of the order. Taking everything
 * empties the box and hands its references to the caller, who must release each one. The first
 * test compares the count of live objects before and after to show that no reference is lost.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/Value.h"
#include "data/MessageMailbox.h"

using tova::MessageMailbox;

namespace {

std::vector<long> idsOf(const std::vector<std::pair<long, engine::Ref*>>& entries) {
    std::vector<long> ids;
    for (const auto& entry : entries) ids.push_back(entry.first);
    return ids;
}

}  // namespace

TEST(MessageMailboxTest, TheNewestPerIdInTheOrderOfLastArrival) {
    const long before = engine::Ref::liveObjects();
    {
        MessageMailbox box;
        auto* a = new engine::Integer(1);
        auto* b = new engine::Integer(2);
        auto* c = new engine::Integer(3);
        box.setObject(a, 211);
        box.setObject(b, 212);
        box.setObject(c, 211);  // replaces a, moves behind 212
        box.setObject(c, 211);  // the same object again
        box.setObject(nullptr, 5);
        EXPECT_EQ(box.count(), 2u);
        EXPECT_EQ(box.objectForKey(211), c);
        EXPECT_EQ(box.objectForKey(5), nullptr);
        EXPECT_EQ(a->getReferenceCount(), 1u);  // the mailbox let go of it
        // One reference belongs to the test and one to the mailbox. Storing c again under 211 must
        // leave this at 2.
        EXPECT_EQ(c->getReferenceCount(), 2u);

        auto taken = box.takeAll();
        EXPECT_EQ(idsOf(taken), (std::vector<long>{212, 211}));
        EXPECT_EQ(box.count(), 0u);
        EXPECT_EQ(box.objectForKey(211), nullptr);
        for (auto& entry : taken) entry.second->release();  // the references came out too

        box.setObject(a, -1010);
        box.setObject(b, 999);
        for (engine::Ref* own : {static_cast<engine::Ref*>(a), static_cast<engine::Ref*>(b),
                                 static_cast<engine::Ref*>(c)})
            own->release();
        // The mailbox still holds a and b; its end releases them.
    }
    EXPECT_EQ(engine::Ref::liveObjects(), before);
}

TEST(MessageMailboxTest, ManyDistinctIdsKeepTheirOrder) {
    MessageMailbox box;
    auto* object = new engine::Integer(0);
    for (long id = 1; id <= 30000; ++id) box.setObject(object, id);
    for (long id = 1; id <= 30000; id += 2) box.setObject(object, id);  // the odd ones move back
    ASSERT_EQ(box.count(), 30000u);
    const auto taken = box.takeAll();
    EXPECT_EQ(taken.front().first, 2);
    // The 15000 even ids were not touched again, so they fill indexes 0 to 14999 and the odd ids
    // follow from 15000.
    EXPECT_EQ(taken[14999].first, 30000);
    EXPECT_EQ(taken[15000].first, 1);
    EXPECT_EQ(taken.back().first, 29999);
    for (const auto& entry : taken) entry.second->release();
    object->release();
}
