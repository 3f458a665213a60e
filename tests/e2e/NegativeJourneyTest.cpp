// A journey of a refusal passes only when the refusal comes: the full bag's draw, played by the
// headless player on a device of its own, with the bag full and with room in it.

#include "e2e/PlayerRuns.h"

namespace e2e {
namespace {

class NegativeJourneyTest : public PlayerRunsTest {
protected:
    // The cards of the one character the test makes.
    int64_t storedBag() {
        return devtest::dbInt(db, "SELECT COUNT(*) FROM cards WHERE owner = ?",
                              devtest::dbInt(db, "SELECT MIN(id) FROM characters WHERE ? = 0", 0));
    }
};

TEST_F(NegativeJourneyTest, TheFullBagJourneyPassesOnlyWhenTheDrawIsRefused) {
    ASSERT_EQ(play("newplayer"), 0) << output("newplayer");
    // Room for the draw: the expectation of a refusal fails at the draw, naming the answer.
    EXPECT_EQ(play("negative-bag"), 1);
    EXPECT_NE(output("negative-bag").find("expected a refusal, but the answer to 313 (result 1)"),
              std::string::npos)
        << output("negative-bag");
    const int64_t cards = storedBag();
    ASSERT_EQ(admin({"give", "旅行者", "card", "1011", "100"}), 0);
    ASSERT_EQ(admin({"give", "旅行者", "card", "1011", std::to_string(100 - cards)}), 0);
    ASSERT_EQ(storedBag(), 200);
    ASSERT_EQ(admin({"give", "旅行者", "friendship", "200"}), 0);
    EXPECT_EQ(play("negative-bag"), 0) << output("negative-bag");
    EXPECT_EQ(storedBag(), 200);
    // Both runs drew once: accepted, then refused.
    std::vector<int> draws;
    for (const Event& e : runOf(readEvents(eventsPath()), "negative-bag"))
        if (e.kind == "answer" && e.id == 313) draws.push_back(e.result);
    EXPECT_EQ(draws, (std::vector<int>{1, 0}));
}

}  // namespace
}  // namespace e2e
