// The returning player's round of journeys/day.plan, told by the headless player's events and
// checked against the server's database: the sign-in prize, the transit station, a diamond
// purchase, the home page's deck, the settings and the log-out.

#include <algorithm>

#include "e2e/PlayerRuns.h"

namespace e2e {
namespace {

class DayScriptTest : public PlayerRunsTest {
protected:
    // The one character's figure.
    int64_t figure(const std::string& column) {
        return devtest::dbInt(db, "SELECT " + column + " FROM characters", 0);
    }
    int64_t count(const std::string& sql) { return devtest::dbInt(db, sql, 0); }
};

TEST_F(DayScriptTest, AReturningPlayersRoundIsToldByItsEventsAndKeptByTheServer) {
    ASSERT_EQ(play("newplayer"), 0) << output("newplayer");
    const int64_t diamonds = figure("diamond");
    const int64_t gold = figure("money");
    ASSERT_EQ(admin({"next-day", "旅行者"}), 0) << tova::test::readFile(dir + "admin.out");
    ASSERT_EQ(play("day"), 0) << output("day");
    // The same device logs in again the same day.
    ASSERT_EQ(play("returning"), 0) << output("returning");
    const std::vector<Event> all = readEvents(eventsPath());
    const std::vector<Event> day = runOf(all, "day");
    const std::vector<Event> again = runOf(all, "returning");

    EXPECT_EQ(names(day, "scene"), (std::vector<std::string>{"StartScene", "Login", "Gonggao",
                                                             "MainScene", "StartScene"}));
    // Each screen of the round, in the order the player went through them.
    std::vector<std::string> layers = names(day, "layer");
    const auto main = std::find(layers.begin(), layers.end(), "MainScene");
    ASSERT_NE(main, layers.end());
    layers.erase(layers.begin(), main);
    EXPECT_EQ(layers,
              (std::vector<std::string>{"MainScene", "Shouye", "Qiandao", "Zhongzhuanzhan",
                                        "Shangcheng", "Shouye", "KazubianchengNew", "Xuanxiang",
                                        "Shezhi", "MotaiDialog", "StartScene"}));
    // After the loading chain: the sign-in prize, the collection and the credit of the order,
    // each answered with result 1; nothing anywhere is refused.
    std::vector<int> asked = requests(day);
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(std::vector<int>(asked.end() - 3, asked.end()), (std::vector<int>{401, 402, 351}));
    for (const Event& e : day) {
        if (e.kind == "answer" || e.kind == "account") {
            EXPECT_EQ(e.result, 1) << e.kind << " " << e.name;
        }
    }

    // The sign-in pop-up opens by itself two seconds of game time after the main scene.
    const size_t mainAt = indexOf(day, "scene", "MainScene");
    const size_t signInAt = indexOf(day, "layer", "Qiandao", mainAt);
    ASSERT_LT(signInAt, day.size());
    EXPECT_NEAR(day[signInAt].json["t"].asDouble() - day[mainAt].json["t"].asDouble(), 2.0, 0.05);
    // The purchase: the shop shown, the account service's order, the platform's payment, the
    // game server's credit, then the main scene's animation.
    const size_t shopAt = indexOf(day, "layer", "Shangcheng");
    const size_t orderAt = indexOf(day, "account", "createPayOrder", shopAt);
    const size_t paidAt = indexOf(day, "notification", "sdkPaySuccess", orderAt);
    const size_t creditAt = indexOf(day, "answer", "351", paidAt);
    EXPECT_LT(indexOf(day, "notification", "add_buydiamond_ani", creditAt), day.size());
    ASSERT_LT(creditAt, day.size());
    // The log-out: the start scene after "to_root_scene", and nothing more sent.
    const size_t outAt = indexOf(day, "notification", "to_root_scene");
    ASSERT_LT(outAt, day.size());
    EXPECT_LT(indexOf(day, "scene", "StartScene", outAt), day.size());
    EXPECT_TRUE(std::none_of(day.begin() + static_cast<long>(outAt), day.end(),
                             [](const Event& e) { return e.kind == "request"; }));

    // The server agrees: day 2's 10 diamonds and the package's 60, credited once; both items of
    // the station collected (the character's gift and the day's 500 gold).
    EXPECT_EQ(figure("diamond"), diamonds + 10 + 60);
    EXPECT_EQ(figure("money"), gold + 1500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM transits WHERE collected = 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM transits WHERE collected = 1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM orders WHERE credited = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE prize_day = last_login_day"), 1);

    // Logged in again the same day: no sign-in pop-up, nothing credited twice.
    const std::vector<std::string> shown = names(again, "layer");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Qiandao"), 0);
    const std::vector<int> sent = requests(again);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 401), 0);
    EXPECT_EQ(figure("diamond"), diamonds + 10 + 60);
    EXPECT_EQ(figure("money"), gold + 1500);
}

// The channel SDK's payment modes played through the shop: a cancelled or failed payment sends
// no report, a payment reported twice sends one, a late one sends its report when it comes, and
// the server credits each report it gets.
TEST_F(DayScriptTest, PaymentsCancelledFailedTwiceAndLateAreEachCreditedAtMostOnce) {
    ASSERT_EQ(play("newplayer"), 0) << output("newplayer");
    const int64_t diamonds = figure("diamond");
    ASSERT_EQ(play("payments", "A",
                   {"--set", "DIAMONDS=" + std::to_string(diamonds), "--set",
                    "ONCE=" + std::to_string(diamonds + 60), "--set",
                    "TWICE=" + std::to_string(diamonds + 120)}),
              0)
        << output("payments");
    const std::vector<Event> run = runOf(readEvents(eventsPath()), "payments");
    const std::vector<int> asked = requests(run);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 351), 2);
    for (const Event& e : run)
        if (e.kind == "answer" || e.kind == "account") {
            EXPECT_EQ(e.result, 1) << e.kind << " " << e.name;
        }
    EXPECT_EQ(figure("diamond"), diamonds + 120);
}

}  // namespace
}  // namespace e2e
