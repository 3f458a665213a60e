/*
 * Runs the server binary's admin commands as a separate process against the fixture's database
 * while the server is running, and checks that players see the result. Each test logs players in
 * through the fixture, reads baseline figures, then calls admin(), which hands back the exit code
 * and printed text. Effects are then checked by queries on the database and by requests on the
 * player's open game connection. Commands name a player by the nickname given as the third
 * argument of enter(), not by the account name, so a test must enter a player before giving to
 * that nickname.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/ServerFixture.h"

using namespace devtest;

namespace {

struct AdminRun {
    // Stays -1 when the pipe cannot be made or the child ends by a signal, so it matches none of
    // the exit codes the tests expect.
    int code = -1;
    std::string out;
};

// "tova-devserver admin --db DB ARGS..." as a tester runs it (no shell between), its exit code
// and what it printed on either stream.
AdminRun admin(const std::string& db, const std::vector<std::string>& args) {
    std::vector<std::string> all = {binaryPath(), "admin", "--db", db};
    all.insert(all.end(), args.begin(), args.end());
    int pipeFds[2];
    AdminRun run;
    if (pipe(pipeFds) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        // Both output streams go into the one pipe, so error text and normal output land together
        // in `out`.
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        std::vector<char*> argv;
        // execv wants a null-ended array of mutable char pointers. These point into the strings of
        // `all`, which must stay unchanged until the exec.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit ends the forked copy of the test process without
        // running its exit handlers or flushing its inherited stdio buffers.
        _exit(127);
    }
    // The parent must give up its own write end, or read() would never report end of file and the
    // loop below would hang.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, size_t(n));
    close(pipeFds[0]);
    // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
    // block on writing and never exit.
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST_F(ServerTest, AdminGivesFiguresCardsAndItemsToAPlayerByName) {
    Player p;
    enter(p, "tester1", "试玩员");
    const int64_t gold = character(p)["money"].asInt64();
    const int64_t friendship = dbInt(db, "SELECT friendcoin FROM characters WHERE id = ?", p.id);
    const int64_t cardsBefore = dbInt(db, "SELECT COUNT(*) FROM cards WHERE owner = ?", p.id);
    // Ids come from the first row of each content table, so the test does not depend on particular
    // content.
    const int64_t card = num(contentTable("xml/card_dt.xml").front(), "id");
    const int64_t prop = num(contentTable("xml/items_dt.xml").front(), "kit_id");
    const int64_t material = num(contentTable("xml/material_dt.xml").front(), "id");
    for (const std::vector<std::string>& c : std::vector<std::vector<std::string>>{
             {"give", "试玩员", "gold", "500"},
             {"give", "试玩员", "diamonds", "1000"},
             {"give", "试玩员", "friendship", "30"},
             {"give", "试玩员", "ap", "7"},
             {"give", "试玩员", "card", std::to_string(card), "2"},
             {"give", "试玩员", "item", std::to_string(prop), "3"},
             {"give", "试玩员", "material", std::to_string(material), "4"},
             {"give", "试玩员", "material", std::to_string(material)},
         }) {
        // The last command leaves out the count, which then means one: the material ends at 4 + 1
        // = 5.
        const AdminRun run = admin(db, c);
        EXPECT_EQ(run.code, 0) << c[2] << ": " << run.out;
    }
    EXPECT_EQ(dbInt(db, "SELECT money FROM characters WHERE id = ?", p.id), gold + 500);
    EXPECT_EQ(dbInt(db, "SELECT friendcoin FROM characters WHERE id = ?", p.id), friendship + 30);
    // Action points are set to the amount, whereas gold and friendship are added to what was
    // there.
    EXPECT_EQ(dbInt(db, "SELECT ap FROM characters WHERE id = ?", p.id), 7);
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM cards WHERE owner = ?", p.id), cardsBefore + 2);
    EXPECT_EQ(
        dbInt(db, "SELECT count FROM props WHERE owner = ? AND prop_id = " + std::to_string(prop),
              p.id),
        3);
    EXPECT_EQ(dbInt(db,
                    "SELECT count FROM materials WHERE owner = ? AND material_id = " +
                        std::to_string(material),
                    p.id),
              5);
    // The running server sees it: the character answer carries the new diamonds.
    Json::Value info = p.game.request(211, Json::Value(Json::objectValue));
    // The sum holds because character(p) still gives the diamonds from before the gift.
    EXPECT_EQ(info["diamond"].asInt64(), character(p)["diamond"].asInt64() + 1000);

    // Refusals change nothing and say why.
    const struct {
        std::vector<std::string> command;
        // 1 is for a well-formed command whose player, card or material does not exist; 2 is for a
        // bad amount, an unknown kind of gift or an unknown command. The nickname with quotes must
        // be taken as plain text and so match nobody.
        int code;
    } refused[] = {
        {{"give", "nobody", "gold", "5"}, 1},
        {{"give", "试玩员' OR '1'='1", "gold", "5"}, 1},
        {{"give", "试玩员", "card", "999999"}, 1},
        {{"give", "试玩员", "material", "999999"}, 1},
        {{"give", "试玩员", "material", std::to_string(material), "0"}, 2},
        {{"give", "试玩员", "gold", "lots"}, 2},
        {{"give", "试玩员", "ap", "500"}, 2},
        {{"give", "试玩员", "hats", "1"}, 2},
        {{"dance", "试玩员"}, 2},
    };
    for (const auto& r : refused) {
        const AdminRun run = admin(db, r.command);
        EXPECT_EQ(run.code, r.code) << r.command[0] << " " << r.command[1] << ": " << run.out;
        EXPECT_FALSE(run.out.empty());
    }
    // Had either refused gift of 5 gold reached this player, the balance would be above gold +
    // 500.
    EXPECT_EQ(dbInt(db, "SELECT money FROM characters WHERE id = ?", p.id), gold + 500);
}

// Friends made for a test of the friend limit: characters nobody logs in as, each lending a copy
// of the player's lent card, friends both ways; a second call makes new ones.
TEST_F(ServerTest, AdminGiveFriendsMakesFriendsUpToTheLimit) {
    Player p, other;
    enter(p, "adminfriends", "交游");
    enter(other, "adminstranger", "路人");
    ASSERT_EQ(admin(db, {"give", "交游", "friends", "19"}).code, 0);
    // 19 + 1 reaches the limit of 20 exactly. The second call must carry on the numbering, hence
    // the name ending in 20 rather than 1.
    const AdminRun more = admin(db, {"give", "交游", "friends", "1"});
    ASSERT_EQ(more.code, 0) << more.out;
    EXPECT_NE(more.out.find("交游的朋友20"), std::string::npos) << more.out;
    const Json::Value list = p.game.request(501, Json::Value(Json::objectValue));
    ASSERT_EQ(list["friends"].size(), 20u) << compact(list);
    EXPECT_EQ(list["friends"][19]["fname"].asString(), "交游的朋友20");
    // social_seq names the lent card by its row (seq), while the friend list shows its card_id, so
    // the query goes from one to the other.
    EXPECT_EQ(list["friends"][0]["fcid"].asInt64(),
              dbInt(db,
                    "SELECT card_id FROM cards WHERE seq = (SELECT social_seq FROM characters "
                    "WHERE id = ?)",
                    p.id));
    // Counts the friendships from the other side; the list above showed the player's own side.
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM friends WHERE b = ?", p.id), 20);
    Json::Value toOther(Json::objectValue);
    // A real player serves as the twenty-first friend, to show that the limit also holds for
    // ordinary requests in the game.
    toOther["friendId"] = Json::Int64(other.id);
    const Json::Value ask = p.game.request(502, toOther);
    EXPECT_EQ(ask["result"].asInt(), 0);
    EXPECT_EQ(ask["message"].asString(), "好友数量已达上限");
    // Nobody logs in as one of them.
    EXPECT_EQ(dbInt(db,
                    "SELECT COUNT(*) FROM accounts WHERE pass_hash = '!' AND username LIKE "
                    "'friend:%' AND id > ?",
                    0),
              20);
    // 0 and 101 are refused as amounts, and unlike for a material the count may not be left out.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"give", "交游", "friends", "0"},
          std::vector<std::string>{"give", "交游", "friends", "101"},
          std::vector<std::string>{"give", "交游", "friends"}})
        EXPECT_EQ(admin(db, bad).code, 2) << bad.size();
}

// One player's clock moved on while the server runs: its action points come back over the moved
// time and its next login is a new sign-in day with the day's transit gift; another player's
// clock stays where it was.
TEST_F(ServerTest, AdminClockMovesOnePlayersTimeOn) {
    Player p, other;
    enter(p, "clockmoved", "钟表");
    enter(other, "clockstill", "闲人");
    for (const char* nick : {"钟表", "闲人"})
        ASSERT_EQ(admin(db, {"give", nick, "ap", "0"}).code, 0);
    // With no action points the stage is refused, which proves that the success after the clock
    // command comes from the moved time.
    EXPECT_EQ(p.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 0);
    // Five minutes give five points, the first stage's price.
    const AdminRun moved = admin(db, {"clock", "钟表", "300"});
    ASSERT_EQ(moved.code, 0) << moved.out;
    EXPECT_NE(moved.out.find("300 s ahead"), std::string::npos) << moved.out;
    EXPECT_EQ(p.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 1);
    EXPECT_EQ(other.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 0);

    // Baselines are read after the 300-second move, so the increases below belong to the day's
    // move alone.
    const int64_t streak = dbInt(db, "SELECT streak FROM accounts WHERE id = ?", p.id);
    const int64_t transits = dbInt(db, "SELECT COUNT(*) FROM transits WHERE owner = ?", p.id);
    // The sign-in day is counted at login, so the player has to leave and enter again. 86400
    // seconds is one full day, which lands on the next date whatever the hour.
    p.game.close();
    ASSERT_EQ(admin(db, {"clock", "钟表", "86400"}).code, 0);
    Player again;
    enter(again, "clockmoved", "钟表");
    EXPECT_EQ(dbInt(db, "SELECT streak FROM accounts WHERE id = ?", again.id), streak + 1);
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM transits WHERE owner = ?", again.id), transits + 1);
    EXPECT_EQ(again.game.request(401, Json::Value(Json::objectValue))["result"].asInt(), 1);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"clock", "钟表", "soon"},
          std::vector<std::string>{"clock", "钟表", "99999999999"},
          std::vector<std::string>{"clock", "钟表"}})
        EXPECT_EQ(admin(db, bad).code, 2) << bad.size();
    // A valid number of seconds for an unknown player gives 1, as with gifts; the malformed
    // commands above give 2.
    EXPECT_EQ(admin(db, {"clock", "nobody", "5"}).code, 1);
}

TEST_F(ServerTest, AdminNextDayMakesTheNextLoginTheNextSignInDay) {
    Player first;
    enter(first, "daily1", "每日");
    EXPECT_EQ(first.game.request(401, Json::Value(Json::objectValue))["result"].asInt(), 1);
    // The second claim on the same day is refused. This makes the later success of request 401
    // proof that a new day has begun.
    EXPECT_LE(first.game.request(401, Json::Value(Json::objectValue))["result"].asInt(), 0);
    const int64_t streak = dbInt(db, "SELECT streak FROM accounts WHERE id = ?", first.id);
    const int64_t transits = dbInt(db, "SELECT COUNT(*) FROM transits WHERE owner = ?", first.id);
    first.game.close();

    const AdminRun run = admin(db, {"next-day", "每日"});
    ASSERT_EQ(run.code, 0) << run.out;
    Player again;
    enter(again, "daily1", "每日");
    // Exactly one more: the streak must go on, neither restarting nor skipping a day.
    EXPECT_EQ(dbInt(db, "SELECT streak FROM accounts WHERE id = ?", again.id), streak + 1);
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM transits WHERE owner = ?", again.id), transits + 1);
    EXPECT_EQ(again.game.request(401, Json::Value(Json::objectValue))["result"].asInt(), 1);
    EXPECT_LE(again.game.request(401, Json::Value(Json::objectValue))["result"].asInt(), 0);
}
