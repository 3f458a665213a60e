/*
 * Serves a small folder as an update and reads it back over HTTP as a version text and a zip. The
 * fixture has already started the server without the folder, so the test restarts it with
 * --update-dir on the same database, and once more after changing a file.
 */
#include <fstream>

#include "server/ServerFixture.h"

namespace devtest {
namespace {

TEST_F(ServerTest, TheUpdateFolderIsOfferedAsAVersionAndAZipThatChangesWithIt) {
    std::string folder = tova::test::TestEnv::makeDir("update");
    std::string sub = folder + "xml";
    ASSERT_EQ(system(("mkdir -p " + sub).c_str()), 0);
    std::ofstream(folder + "xml/a.txt") << "hello";
    // The explicit length is needed because the first byte is zero, where a C string would end.
    std::ofstream(folder + "b.bin") << std::string("\0\1\2", 3);
    ASSERT_EQ(server.stop(), 0);
    ASSERT_TRUE(server.start(db, {"--update-dir", folder})) << server.log();

    HttpReply version = httpRequest(server.httpPort(), "GET", "/versionAndroid.txt");
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.body.size(), 16u);
    HttpReply zip = httpRequest(server.httpPort(), "GET", "/ResourcesAndroid.zip");
    ASSERT_EQ(zip.status, 200);
    ASSERT_GE(zip.body.size(), 30u);
    EXPECT_EQ(zip.body.substr(0, 4), std::string("PK\x03\x04", 4));
    // Stored entries: name right after the 30-byte local header, then the bytes themselves.
    EXPECT_EQ(zip.body.substr(30, 5), "b.bin");
    // The five-letter name fills offsets 30 to 34, so the data starts at 35.
    EXPECT_EQ(zip.body.substr(35, 3), std::string("\0\1\2", 3));
    EXPECT_NE(zip.body.find(std::string("xml/a.txthello")), std::string::npos);
    // A zip without an archive comment ends in a 22-byte record with this signature.
    EXPECT_EQ(zip.body.substr(zip.body.size() - 22, 4), std::string("PK\x05\x06", 4));
    EXPECT_EQ(httpRequest(server.httpPort(), "POST", "/versionAndroid.txt").status, 405);

    std::ofstream(folder + "xml/a.txt") << "hello again";
    ASSERT_EQ(server.stop(), 0);
    ASSERT_TRUE(server.start(db, {"--update-dir", folder})) << server.log();
    HttpReply changed = httpRequest(server.httpPort(), "GET", "/versionAndroid.txt");
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.body, version.body);
}

}  // namespace
}  // namespace devtest
