/*
 * Starts the server with broken content tables and with bad options, then checks how the process
 * ends by its exit status and by what its log says. These are plain tests that own their
 * DevServer, because the ServerTest fixture demands a successful start and a final status of 0.
 * After a refused start the status comes from wait(); a server that did start is ended with
 * stop().
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "server/DevServer.h"
#include "support/TestEnv.h"

namespace devtest {
namespace {

// The cases damage a table, so they work on a copy of the source tree's content. The directory
// serves as a bare prefix: cp -r makes an xml folder in it, and a case's path such as
// xml/card_dt.xml is appended directly.
std::string copyContent() {
    std::string dir = tova::test::TestEnv::makeDir("content");
    std::string cmd = "cp -r '" + std::string(TOVA_SOURCE_DIR) + "/content/xml' '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return dir;
}

// Tables the rules cannot work with stop the server before it serves anything, with the file
// and the field named.
TEST(DevServerStartup, RefusesContentItCannotKeepItsRulesWith) {
    struct Case {
        const char* what;
        const char* file;
        const char* content;  // nullptr: the file is removed
        // Text the log must contain: the file name where the file is missing or unreadable, the
        // field where a value is wrong.
        const char* named;
    } cases[] = {
        {"missing card table", "xml/card_dt.xml", nullptr, "card_dt.xml"},
        {"not XML", "xml/chouka.xml", "<root><row>", "chouka.xml"},
        {"a stage with a broken gold range", "xml/ptfbnew.xml",
         "<root><row><zhang_id>1</zhang_id><jie_id>1</jie_id><xiaoguan_id>1</xiaoguan_id>"
         "<monster>2001</monster><reward_pool>0</reward_pool><reward_pool_item>0"
         "</reward_pool_item><reward_pool_material>0</reward_pool_material><money_min>9"
         "</money_min><money_max>x</money_max><bction>5</bction><player_exp>1</player_exp>"
         "<friendcoin>1</friendcoin></row></root>",
         "money_max"},
        {"a reward card that does not exist", "xml/hdfbnew.xml",
         "<root><row><zhang_id>1</zhang_id><jie_id>1</jie_id><xiaoguan_id>1</xiaoguan_id>"
         "<monster>2001</monster><reward_pool>77</reward_pool><reward_pool_item>0"
         "</reward_pool_item><reward_pool_material>0</reward_pool_material><money_min>1"
         "</money_min><money_max>2</money_max><bction>5</bction><player_exp>1</player_exp>"
         "<friendcoin>1</friendcoin></row></root>",
         "reward_pool card 77"},
    };
    for (const Case& c : cases) {
        std::string dir = copyContent();
        std::string path = dir + c.file;
        if (c.content) {
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the server starts.
            std::ofstream(path) << c.content;
        } else {
            std::remove(path.c_str());
        }
        DevServer server;
        EXPECT_FALSE(server.start(dir + "db.sqlite", {"--content", dir})) << c.what;
        EXPECT_EQ(server.wait(), 1) << c.what;
        EXPECT_NE(server.log().find(c.named), std::string::npos) << c.what << ": " << server.log();
    }
}

TEST(DevServerStartup, StopsCleanlyOnSigintAndRefusesBadOptions) {
    std::string dir = tova::test::TestEnv::makeDir("startup");
    DevServer server;
    ASSERT_TRUE(server.start(dir + "db.sqlite")) << server.log();
    EXPECT_EQ(server.stop(SIGINT), 0);
    EXPECT_NE(server.log().find("stopping on SIGINT"), std::string::npos);

    DevServer bad;
    // 70000 is above 65535, the largest TCP port. This option ends with status 2, the unusable
    // host below with 1, like bad content.
    EXPECT_FALSE(bad.start(dir + "db.sqlite", {"--game-port", "70000"}));
    EXPECT_EQ(bad.wait(), 2);
    DevServer badHost;
    EXPECT_FALSE(badHost.start(dir + "db.sqlite", {"--host", "not-an-address"}));
    EXPECT_EQ(badHost.wait(), 1);
}

}  // namespace
}  // namespace devtest
