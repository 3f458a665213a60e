// The friends journey (journeys/friends.plan) as scripts/play plays it: two headless players on
// two devices against one server. A asks B, B accepts, A borrows B's card in the first stage's
// battle, and the friendship points it pays show on both sides.

#include <algorithm>
#include <cstdio>

#include "e2e/PlayerRuns.h"

namespace e2e {
namespace {

class FriendsPlayTest : public PlayerRunsTest {
protected:
    // The events of the last run of `script`.
    std::vector<Event> eventsOf(const std::string& script) {
        return runOf(readEvents(eventsPath()), script);
    }
    // The player's id and figures as the player's last line tells them after `script`:
    // player ID "NICK": FIGURES.
    std::pair<int, std::string> lastLine(const std::string& script, const std::string& device) {
        const std::string out = output(script, device);
        const size_t at = out.rfind("\nplayer ");
        int id = 0;
        if (at == std::string::npos || std::sscanf(out.c_str() + at, "\nplayer %d", &id) != 1)
            return {0, ""};
        const size_t colon = out.find("\": ", at);
        if (colon == std::string::npos) return {id, ""};
        return {id, out.substr(colon + 3, out.find('\n', colon) - colon - 3)};
    }
};

// The requests from the first time `layer` entered on, the heartbeat left out.
std::vector<int> requestsFrom(const std::vector<Event>& events, const std::string& layer) {
    const auto first = events.begin() + static_cast<long>(indexOf(events, "layer", layer));
    return requests(std::vector<Event>(first, events.end()));
}

bool entered(const std::vector<Event>& events, const std::string& layer) {
    return indexOf(events, "layer", layer) < events.size();
}

// Every request of the run had its answer, and every answer was a success.
void expectEveryRequestAnswered(const std::vector<Event>& events, const std::string& script) {
    size_t asked = 0, answered = 0;
    for (const Event& e : events) {
        if (e.id == 666) continue;
        if (e.kind == "request") ++asked;
        if (e.kind == "answer") {
            ++answered;
            EXPECT_EQ(e.result, 1) << script << ": the answer to " << e.name;
        }
    }
    EXPECT_GT(asked, 0u) << script;
    EXPECT_EQ(answered, asked) << script;
}

TEST_F(FriendsPlayTest, AFriendsLentCardPaysBothPlayersAndEachSideSeesIt) {
    ASSERT_EQ(play("newplayer", "A", {"--set", "NICK=甲方"}), 0) << output("newplayer", "A");
    const int a = lastLine("newplayer", "A").first;
    ASSERT_EQ(play("newplayer", "B", {"--set", "NICK=乙方"}), 0) << output("newplayer", "B");
    const int b = lastLine("newplayer", "B").first;
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_NE(a, b);
    auto befriended = [&](int from, int to) {
        return devtest::dbInt(
            db, "SELECT COUNT(*) FROM friends WHERE b = " + std::to_string(to) + " AND a = ?",
            from);
    };
    auto coins = [&](int who) {
        return devtest::dbInt(db, "SELECT friendcoin FROM characters WHERE id = ?", who);
    };
    auto asked = [&](int who) {
        return devtest::dbInt(db, "SELECT COUNT(*) FROM friend_requests WHERE to_id = ?", who);
    };
    const int64_t startCoins = coins(b);
    ASSERT_EQ(coins(a), startCoins);

    ASSERT_EQ(play("friends-ask", "A", {"--set", "NICK=甲方", "--set", "FRIEND=乙方"}), 0)
        << output("friends-ask", "A");
    const std::vector<Event> ask = eventsOf("friends-ask");
    EXPECT_EQ(requestsFrom(ask, "Xuanxiang"), (std::vector<int>{501, 506, 502}));
    for (const char* layer : {"Xuanxiang", "Shejiao", "Haoyouliebiao", "Haoyousousuo"})
        EXPECT_TRUE(entered(ask, layer)) << layer;
    expectEveryRequestAnswered(ask, "friends-ask");
    EXPECT_EQ(asked(b), 1);

    ASSERT_EQ(play("friends-accept", "B", {"--set", "NICK=乙方", "--set", "FRIEND=甲方"}), 0)
        << output("friends-accept", "B");
    const std::vector<Event> accept = eventsOf("friends-accept");
    EXPECT_EQ(requestsFrom(accept, "Xuanxiang"), (std::vector<int>{501, 508, 503, 501}));
    for (const char* layer : {"Shejiao", "Haoyouqingqiu", "Haoyouliebiao"})
        EXPECT_TRUE(entered(accept, layer)) << layer;
    expectEveryRequestAnswered(accept, "friends-accept");
    EXPECT_EQ(befriended(a, b), 1);
    EXPECT_EQ(befriended(b, a), 1);
    EXPECT_EQ(asked(b), 0);

    ASSERT_EQ(play("friends-borrow", "A", {"--set", "NICK=甲方", "--set", "FRIEND=乙方"}), 0)
        << output("friends-borrow", "A");
    const std::vector<Event> borrow = eventsOf("friends-borrow");
    EXPECT_EQ(requestsFrom(borrow, "Xuanxiang"), (std::vector<int>{501, 509, 253, 256}));
    for (const char* layer :
         {"Haoyouliebiao", "GushiNei", "Zhunbei", "Haoyouxuanze", "Zhandoujieguo", "ChoukaWai"})
        EXPECT_TRUE(entered(borrow, layer)) << layer;
    // A friend's card brings no offer to befriend its owner.
    EXPECT_FALSE(entered(borrow, "Jiahaoyou"));
    expectEveryRequestAnswered(borrow, "friends-borrow");

    // The stage pays its friendship points to the borrower and as many to the lender.
    const int64_t paid = coins(a) - startCoins;
    EXPECT_GT(paid, 0);
    EXPECT_EQ(coins(b), startCoins + paid);

    // B's screen shows them (the script's check) and B's store holds them.
    ASSERT_EQ(play("friends-points", "B", {"--set", "NICK=乙方"}), 0)
        << output("friends-points", "B");
    const std::vector<Event> points = eventsOf("friends-points");
    EXPECT_TRUE(entered(points, "ChoukaWai"));
    expectEveryRequestAnswered(points, "friends-points");
    const auto [id, figures] = lastLine("friends-points", "B");
    EXPECT_EQ(id, b);
    EXPECT_NE(figures.find("friend coins " + std::to_string(startCoins + paid) + ","),
              std::string::npos)
        << figures;
}

}  // namespace
}  // namespace e2e
