/*
 * Runs the asset updater and the ZIP reader against archives built in memory, fixed HTTP answers
 * and archives made by the command line zip tool. A test packs entries with makeZip, hands the
 * bytes to files() as the answer of a local server, and lets a manager from updater() check,
 * download and unpack them into the fixture's storage folder. The Recorder gathers the callbacks,
 * so a test judges a run by its error codes, the files on disk and the recorded version. The
 * ZipReader tests skip the network and open archives directly from disk.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "platform/AssetsManager.h"
#include "platform/FileUtils.h"
#include "platform/ZipReader.h"
#include "support/LoopbackPeers.h"
#include "support/TestEnv.h"

using engine::AssetsManager;
using Server = tova::test::HttpTestServer;
using tova::test::readFile;
using tova::test::TestEnv;

namespace {

// One archive entry before packing. The data is always the unpacked content; deflate only chooses
// how makeZip stores it. A name ending in a slash with empty data stands for a directory.
struct ZipItem {
    std::string name;
    std::string data;
    bool deflate = false;
};

// Appends the low byte first on any host and drops bits above the sixteenth.
void le16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void le32(std::string& out, uint32_t v) {
    // The low half goes first, so 0x04034b50 becomes the bytes 50 4B 03 04, which start with "PK".
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

// Compresses in one call. The negative window bits ask zlib for a bare deflate stream; with its
// usual header and checksum the result would not be valid ZIP entry data.
std::string rawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can reach, so a single deflate call with
    // Z_FINISH has room to complete. The string is cut to the real length afterwards.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A zip archive as common tools write it (no data descriptors, no extra fields).
std::string makeZip(const std::vector<ZipItem>& items, bool badCrc = false) {
    // Both parts grow together, one record each per item, but the directory can only be appended
    // once all entry data is in place.
    std::string body;
    std::string directory;
    for (const ZipItem& item : items) {
        const std::string stored = item.deflate ? rawDeflate(item.data) : item.data;
        // ZIP checksums cover the unpacked bytes, so this uses item.data even when the stored
        // bytes are compressed.
        uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(item.data.data()),
                                        static_cast<uInt>(item.data.size())));
        // Flipping one bit is sure to give a different checksum while sizes and offsets stay
        // right, so only the checksum comparison can reject the archive.
        if (badCrc) crc ^= 1;
        // Must be read before the local header is appended, since the directory points at the
        // start of that header. The first item gets 0.
        const uint32_t offset = static_cast<uint32_t>(body.size());
        // Writes the 26 bytes that the local header and the directory record share, in the same
        // order for both. Method 8 is deflate and 0 is stored; the packed size comes before the
        // unpacked one.
        auto common = [&](std::string& out) {
            le16(out, 20);
            le16(out, 0);
            le16(out, item.deflate ? 8 : 0);
            le32(out, 0);  // time and date
            le32(out, crc);
            le32(out, static_cast<uint32_t>(stored.size()));
            le32(out, static_cast<uint32_t>(item.data.size()));
            le16(out, static_cast<unsigned>(item.name.size()));
            le16(out, 0);
        };
        le32(body, 0x04034b50);
        common(body);
        body += item.name + stored;
        le32(directory, 0x02014b50);
        le16(directory, 20);
        common(directory);
        le16(directory, 0);  // comment
        le16(directory, 0);  // disk
        le16(directory, 0);
        le32(directory, 0);
        le32(directory, offset);
        directory += item.name;
    }
    std::string end;
    le32(end, 0x06054b50);
    // One 32-bit zero fills two 16-bit disk number fields.
    le32(end, 0);
    le16(end, static_cast<unsigned>(items.size()));
    le16(end, static_cast<unsigned>(items.size()));
    le32(end, static_cast<uint32_t>(directory.size()));
    // The directory directly follows the body, so the body's length is also the directory's
    // offset.
    le32(end, static_cast<uint32_t>(body.size()));
    le16(end, 0);
    return body + directory + end;
}

// Keeps callbacks in order and with repeats, so comparing errors with a one-element list also
// proves that nothing was reported twice.
struct Recorder : engine::AssetsManagerDelegate {
    std::vector<int> errors;
    std::vector<int> progress;
    int successes = 0;
    void onError(int code) override { errors.push_back(code); }
    void onProgress(int percent) override { progress.push_back(percent); }
    void onSuccess() override { ++successes; }
};

// Serves "/versionAndroid.txt" and "/ResourcesAndroid.zip" from the map; other paths get 404.
Server::Handler files(const std::map<std::string, std::string>& content) {
    // The map is captured by value because callers pass temporaries that are gone before the first
    // request arrives.
    return [content](const Server::Request& request) {
        Server::Reply reply;
        auto it = content.find(request.path);
        if (it == content.end()) {
            reply.status = 404;
            return reply;
        }
        reply.body = it->second;
        return reply;
    };
}

class AssetsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnv::freshUserDefaults("assets");
        // storage_ has no slash at its end, which is why the tests add "/a.txt" and the like.
        storage_ = TestEnv::makeDir("storage") + "resources";
    }
    // The manager gets a pointer to recorder_, so tests reset the recorder by assigning to it; the
    // address stays the same and existing managers keep reporting to it.
    AssetsManager updater(const Server& server) {
        AssetsManager am(server.baseUrl() + "/ResourcesAndroid.zip",
                         server.baseUrl() + "/versionAndroid.txt", storage_);
        am.setDelegate(&recorder_);
        am.setConnectionTimeout(3);
        return am;
    }
    std::string storage_;
    Recorder recorder_;
};

}  // namespace

TEST_F(AssetsManagerTest, ChecksTheVersionThenDownloadsAndUnpacks) {
    // A long run of one letter packs to a tiny fraction of its 300000 bytes, so unpacking has to
    // produce far more than it reads. The other entries cover a directory, a stored file and a
    // name with a leading "./".
    const std::string big(300000, 'z');
    const std::string package = makeZip({{"dir/", "", false},
                                         {"a.txt", "alpha", false},
                                         {"dir/b.txt", big, true},
                                         {"./c.txt", "gamma", true}});
    // The version text ends in a line feed, which must not become part of the recorded version
    // checked below.
    Server server(files({{"/versionAndroid.txt", "1.0.7\n"}, {"/ResourcesAndroid.zip", package}}));
    AssetsManager am = updater(server);
    ASSERT_TRUE(am.checkUpdate());
    EXPECT_EQ(am.getPackageSize(), static_cast<int64_t>(package.size()));
    am.update();
    EXPECT_TRUE(recorder_.errors.empty());
    EXPECT_EQ(recorder_.successes, 1);
    // Stops the test here if no progress came, since back() on an empty vector is undefined.
    ASSERT_FALSE(recorder_.progress.empty());
    EXPECT_EQ(recorder_.progress.back(), 100);
    EXPECT_EQ(readFile(storage_ + "/a.txt"), "alpha");
    EXPECT_EQ(readFile(storage_ + "/dir/b.txt"), big);
    EXPECT_EQ(readFile(storage_ + "/c.txt"), "gamma");
    // The temporary download must be gone once the package is unpacked.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage_ + "/.package.zip.part"));
    EXPECT_EQ(AssetsManager::getVersion(), "1.0.7");

    // The same version again is no update.
    AssetsManager again = updater(server);
    EXPECT_FALSE(again.checkUpdate());
    EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kNoNewVersion}));

    // A server that offers no update at all.
    recorder_ = Recorder();
    // With an empty map even the version file answers 404. That counts as no new version, not as a
    // network error.
    Server none(files({}));
    AssetsManager nothing = updater(none);
    EXPECT_FALSE(nothing.checkUpdate());
    EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kNoNewVersion}));
}

// The harmless entry comes first in each package, so finding good.txt absent shows that one bad
// name keeps the earlier entries from being left behind too. The names climb out directly, start
// at the root, climb after going down ("dir/../../" ends one level above the storage) or use
// backslashes.
TEST_F(AssetsManagerTest, EntryLeavingTheStorageFailsThePackageWhole) {
    for (const std::string& bad : {std::string("../evil.txt"), std::string("/tmp/evil.txt"),
                                   std::string("dir/../../evil.txt"), std::string("a\\..\\b")}) {
        recorder_ = Recorder();
        const std::string package = makeZip({{"good.txt", "fine"}, {bad, "evil"}});
        Server server(files({{"/versionAndroid.txt", "2"}, {"/ResourcesAndroid.zip", package}}));
        AssetsManager am = updater(server);
        am.update();  // checks first on its own
        EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kUncompress})) << bad;
        EXPECT_EQ(recorder_.successes, 0);
        EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage_ + "/good.txt")) << bad;
        // A failed package must not record its version; the next round offers "2" again and relies
        // on it still being new.
        EXPECT_EQ(AssetsManager::getVersion(), "");
    }
    // Two dots matter only as a whole path component, so "..b" and "c..d" are ordinary names.
    EXPECT_TRUE(AssetsManager::isSafeEntryName("a/..b/c..d"));
    EXPECT_FALSE(AssetsManager::isSafeEntryName(".."));
    EXPECT_FALSE(AssetsManager::isSafeEntryName(""));
}

TEST_F(AssetsManagerTest, NetworkAndPackageFailures) {
    // Nothing listens: the version check is a network error.
    const std::string base =
        "http://127.0.0.1:" + std::to_string(tova::test::TcpPeer::unusedPort());
    // Built by hand because updater() needs a running server to take the address from.
    AssetsManager offline(base + "/ResourcesAndroid.zip", base + "/versionAndroid.txt", storage_);
    offline.setDelegate(&recorder_);
    EXPECT_FALSE(offline.checkUpdate());
    EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kNetwork}));

    // A version without a package: the download is a network error.
    recorder_ = Recorder();
    Server noPackage(files({{"/versionAndroid.txt", "3"}}));
    AssetsManager missing = updater(noPackage);
    // The check succeeds on the version alone. A missing package shows as size 0 and raises no
    // error until update() tries to fetch it, so the list below holds exactly one code.
    EXPECT_TRUE(missing.checkUpdate());
    EXPECT_EQ(missing.getPackageSize(), 0);
    missing.update();
    EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kNetwork}));

    // A damaged package (a wrong CRC, or no archive at all) fails to unpack.
    for (const std::string& package :
         {makeZip({{"a.txt", "alpha", true}}, true), std::string("not a zip at all")}) {
        recorder_ = Recorder();
        Server server(files({{"/versionAndroid.txt", "4"}, {"/ResourcesAndroid.zip", package}}));
        AssetsManager am = updater(server);
        am.update();
        EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kUncompress}));
        // The entry with the wrong checksum has a good name and good data, yet no a.txt may remain
        // after the failure.
        EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage_ + "/a.txt"));
    }
    EXPECT_EQ(AssetsManager::getVersion(), "");
}

TEST(ZipReader, RefusesTruncatedArchives) {
    const std::string zip = makeZip({{"a.txt", "alpha", true}, {"b.txt", "beta"}});
    const std::string dir = TestEnv::makeDir("zips");
    // Every cut of the archive is refused or extracts nothing wrong; none reads out of bounds.
    for (size_t cut = 0; cut < zip.size(); cut += 7) {
        tova::test::writeFile(dir + "cut.zip", zip.substr(0, cut));
        engine::ZipReader reader;
        if (!reader.open(dir + "cut.zip")) continue;
        for (const auto& entry : reader.entries()) {
            std::string out;
            // Content may arrive in several pieces, so they are joined before comparing.
            const bool ok = reader.extract(entry, [&](const char* b, size_t n) {
                out.append(b, n);
                return true;
            });
            // Partial output is ignored when extract fails; only a reported success has to deliver
            // the exact content.
            if (ok) {
                EXPECT_TRUE(out == "alpha" || out == "beta");
            }
        }
    }
    // The counterpart to the cuts: a reader that refused everything would pass the loop but fail
    // here.
    tova::test::writeFile(dir + "whole.zip", zip);
    engine::ZipReader reader;
    ASSERT_TRUE(reader.open(dir + "whole.zip"));
    ASSERT_EQ(reader.entries().size(), 2u);
}

// Archives as the usual zip tool writes them: deflated, with ZIP64 records, and streamed to a
// pipe (data descriptors after every entry).
TEST(ZipReader, OpensArchivesOfOrdinaryZipTools) {
    const std::string dir = TestEnv::makeDir("zip-tools");
    const std::string tree = dir + "tree/";
    engine::FileUtils::getInstance()->createDirectory(tree + "sub");
    std::string big;
    // About 44 KB of varied rows, large enough to give the compressor real work.
    for (int i = 0; i < 5000; ++i) big += "row " + std::to_string(i) + "\n";
    const std::map<std::string, std::string> files = {{"a.txt", "alpha"}, {"sub/b.txt", big}};
    for (const auto& [name, data] : files) tova::test::writeFile(tree + name, data);
    // Each command runs inside the tree and writes its archive one level up, so the archive does
    // not pack itself.
    struct Tool {
        const char* what;
        std::string command;
    } tools[] = {
        {"deflated", "zip -q -r -9 ../deflated.zip ."},
        {"ZIP64 records", "zip -q -r -fz ../zip64.zip ."},
        {"data descriptors", "zip -q -r - . | cat > ../streamed.zip"},
    };
    for (const Tool& t : tools) {
        // For the piped command the shell returns the status of cat, so a failing zip there shows
        // up only when the archive is opened below.
        ASSERT_EQ(system(("cd '" + tree + "' && " + t.command).c_str()), 0) << t.what;
    }
    for (const char* archive : {"deflated.zip", "zip64.zip", "streamed.zip"}) {
        engine::ZipReader reader;
        ASSERT_TRUE(reader.open(dir + archive)) << archive;
        std::map<std::string, std::string> got;
        for (const auto& entry : reader.entries()) {
            // The tool also adds an entry for "sub/", which the expected map does not list.
            if (entry.isDirectory()) continue;
            std::string out;
            EXPECT_TRUE(reader.extract(entry,
                                       [&](const char* b, size_t n) {
                                           out.append(b, n);
                                           return true;
                                       }))
                << archive << " " << entry.name;
            got[entry.name] = out;
        }
        // Comparing whole maps catches missing, extra and renamed entries as well as wrong
        // content.
        EXPECT_EQ(got, files) << archive;
    }
}
