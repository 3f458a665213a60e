#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "platform/NotificationCenter.h"

using namespace engine;

namespace {

// Counts its destruction so tests can see exactly when the last reference goes.
struct Probe : Ref {
    explicit Probe(int* counter) : deaths(counter) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};

}  // namespace

TEST(RefTest, PoolReleasesAtDrainAndContainersKeepAlive) {
    int deaths = 0;
    const long before = Ref::liveObjects();
    {
        auto* kept = new Probe(&deaths);
        kept->autorelease();
        auto* dropped = new Probe(&deaths);
        dropped->autorelease();
        Array* array = new Array();
        array->addObject(kept);
        AutoreleasePool::getInstance()->clear();
        EXPECT_EQ(deaths, 1);  // `dropped` had only the pool's reference
        EXPECT_EQ(kept->getReferenceCount(), 1u);
        array->release();  // the array's reference was the last one
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(Ref::liveObjects(), before);
}

TEST(ValueTest, NumberConversionsReadLeadingDigits) {
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    } cases[] = {{"1001", 1001, 1001.0f},
                 {"  42abc", 42, 42.0f},
                 {"-1", -1, -1.0f},
                 {"abc", 0, 0.0f},
                 {"", 0, 0.0f},
                 {"0.75", 0, 0.75f},
                 // Beyond int the value is held at its ends, with a long of 32 or 64 bits alike.
                 {"99999999999", 2147483647, 99999999999.0f},
                 {"2147483648", 2147483647, 2147483648.0f},
                 {"-99999999999", -2147483647 - 1, -99999999999.0f}};
    for (const Case& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.intValue(), c.asInt) << c.text;
        EXPECT_FLOAT_EQ(s.floatValue(), c.asFloat) << c.text;
    }
    EXPECT_STREQ(String::createWithFormat("%d-%s", 7, "x")->getCString(), "7-x");
    AutoreleasePool::getInstance()->clear();
}

// However a string is made (created, with new, on the stack), it holds exactly its text, zero
// bytes and long texts included, and compares by that text.
TEST(ValueTest, AStringHoldsItsTextHoweverItIsMade) {
    const long before = Ref::liveObjects();
    const std::string texts[] = {"", "7", std::string(300, 'x'), std::string("a\0b", 3)};
    for (const std::string& text : texts) {
        String* created = String::create(text);
        auto* made = new String(text);
        const String onStack(text);
        const String* const ways[] = {created, made, &onStack};
        for (const String* s : ways) {
            EXPECT_EQ(s->str(), text);
            EXPECT_EQ(s->length(), text.size());
            EXPECT_STREQ(s->getCString(), text.c_str());
            EXPECT_TRUE(s->isEqual(created));
        }
        EXPECT_FALSE(created->isEqual(String::create(text + "!")));
        made->release();
    }
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(Ref::liveObjects(), before);
}

TEST(DictionaryTest, ReinsertionMovesToTheEndAndKeyKindsDoNotMix) {
    Dictionary* d = Dictionary::create();
    EXPECT_TRUE(d->setObject(Integer::create(1), 262L));
    EXPECT_TRUE(d->setObject(Integer::create(2), 214L));
    EXPECT_TRUE(d->setObject(Integer::create(3), 262L));  // the newer answer replaces and moves
    ASSERT_EQ(d->count(), 2u);
    EXPECT_EQ(d->allIntKeys(), (std::vector<long>{214, 262}));
    EXPECT_EQ(d->get<Integer>(262L)->getValue(), 3);
    EXPECT_FALSE(d->setObject(Integer::create(4), std::string("name")));
    EXPECT_EQ(d->objectForKey(std::string("name")), nullptr);
    d->removeObjectForKey(214L);
    EXPECT_EQ(d->objectForKey(214L), nullptr);

    // Setting the same object again under its own key must not free it on the way.
    Integer* same = d->get<Integer>(262L);
    EXPECT_TRUE(d->setObject(same, 262L));
    EXPECT_EQ(d->get<Integer>(262L)->getValue(), 3);
    AutoreleasePool::getInstance()->clear();
}

// A row made in one piece shares its memory with its strings and its keys with other rows, yet
// every operation of a dictionary works on it, and each of its strings lives as long as someone
// holds it, whichever goes first.
TEST(DictionaryTest, ARowMadeInOnePieceBehavesAsAnyDictionary) {
    const long before = Ref::liveObjects();
    auto keys = std::make_shared<Dictionary::KeyList>(
        Dictionary::KeyList{"id", "name", "a_key_too_long_for_short_strings", "desc"});
    const uint32_t index[] = {0, 2, 1};
    const std::string longText(300, 'x');
    const char* const texts[] = {"7", longText.c_str(), ""};
    const size_t lengths[] = {1, longText.size(), 0};
    Dictionary* row = Dictionary::createRow(keys, 3, index, texts, lengths);
    Dictionary* other = Dictionary::createRow(keys, 2, index, texts, lengths);
    keys.reset();  // the rows keep their keys
    EXPECT_EQ(row->getReferenceCount(), 1u);
    EXPECT_EQ(row->keyType(), Dictionary::KeyType::String);
    EXPECT_EQ(row->allStringKeys(),
              (std::vector<std::string>{"id", "a_key_too_long_for_short_strings", "name"}));
    EXPECT_EQ(row->get<String>(std::string("id"))->str(), "7");
    EXPECT_EQ(row->get<String>(std::string("a_key_too_long_for_short_strings"))->str(), longText);
    EXPECT_EQ(row->get<String>(std::string("name"))->str(), "");
    EXPECT_EQ(row->objectForKey(std::string("desc")), nullptr);
    EXPECT_EQ(row->objectForKey(3L), nullptr);
    EXPECT_FALSE(row->setObject(Integer::create(1), 3L));
    std::vector<std::string> walked;
    for (const Dictionary::Entry& entry : row->entries()) walked.push_back(entry.strKey());
    EXPECT_EQ(walked, row->allStringKeys());

    // A string kept by someone else outlives the row and its block.
    String* kept = row->get<String>(std::string("a_key_too_long_for_short_strings"));
    kept->retain();
    // Replacing moves the key to the end; new keys grow the row beyond its block.
    EXPECT_TRUE(row->setObject(String::create("8"), std::string("id")));
    EXPECT_TRUE(row->setObject(String::create("new"), std::string("desc")));
    EXPECT_TRUE(row->setObject(String::create("more"), std::string("more")));
    EXPECT_EQ(row->allStringKeys(), (std::vector<std::string>{"a_key_too_long_for_short_strings",
                                                              "name", "id", "desc", "more"}));
    EXPECT_EQ(row->get<String>(std::string("id"))->str(), "8");
    row->removeObjectForKey(std::string("name"));
    EXPECT_EQ(row->count(), 4u);
    row->release();
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(kept->str(), longText);
    EXPECT_EQ(other->allStringKeys(),
              (std::vector<std::string>{"id", "a_key_too_long_for_short_strings"}));
    kept->release();

    // Emptied, a row takes keys of either kind afresh.
    other->removeAllObjects();
    EXPECT_EQ(other->keyType(), Dictionary::KeyType::None);
    EXPECT_TRUE(other->setObject(Integer::create(5), 5L));
    EXPECT_EQ(other->get<Integer>(5L)->getValue(), 5);
    other->release();
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(Ref::liveObjects(), before);
}

TEST(ArrayTest, AppendingItselfAndOutOfRangeAccessAreSafe) {
    Array* a = Array::create();
    a->addObject(Integer::create(1));
    a->addObject(Integer::create(2));
    a->addObjectsFromArray(a);
    EXPECT_EQ(a->count(), 4u);
    EXPECT_EQ(a->objectAtIndex(4), nullptr);
    a->removeObjectAtIndex(9);
    EXPECT_EQ(a->at<Integer>(3)->getValue(), 2);
    AutoreleasePool::getInstance()->clear();
}

TEST(NotificationCenterTest, OrderAndChangesDuringAPost) {
    NotificationCenter* centre = NotificationCenter::getInstance();
    Integer a(0), b(0), c(0), late(0);
    std::vector<std::string> calls;
    centre->addObserver(&a, "n", [&](Ref*) {
        calls.push_back("a");
        centre->removeObserver(&b, "n");  // b must not be called in this post any more
        centre->addObserver(&late, "n", [&](Ref*) { calls.push_back("late"); });
    });
    centre->addObserver(&b, "n", [&](Ref*) { calls.push_back("b"); });
    centre->addObserver(&c, "n", [&](Ref* object) {
        calls.push_back("c" + std::to_string(static_cast<Integer*>(object)->getValue()));
    });
    Integer payload(7);
    centre->postNotification("n", &payload);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c7"}));
    calls.clear();
    centre->postNotification("n", &payload);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c7", "late"}));
    for (Ref* target : {static_cast<Ref*>(&a), static_cast<Ref*>(&c), static_cast<Ref*>(&late)})
        centre->removeAllObservers(target);
    EXPECT_EQ(centre->observerCount("n"), 0u);
}
