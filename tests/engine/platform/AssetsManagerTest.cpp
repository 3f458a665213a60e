/*
 * Exercises AssetsManager and ZipReader against real archives and a local HTTP server. makeZip()
 * builds packages in memory, files() or a handler in the test serves them, and updater() makes an
 * AssetsManager that points at that server and reports to the fixture's Recorder. An update moves
 * on while the test runs main loop frames through framesUntil(), so a test starts it, turns frames
 * until isUpdating() is false and then checks the recorded calls, the unpacked files and the
 * stored version. Gate stops a reply midway where a test needs a transfer that stands still. The
 * ZipReader tests at the end work on archive files directly, without a server.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AssetsManager.h"
#include "platform/FileUtils.h"
#include "platform/ZipReader.h"
#include "scene/Director.h"
#include "support/LoopbackPeers.h"
#include "support/TestEnv.h"

using engine::AssetsManager;
using Server = tova::test::HttpTestServer;
using tova::test::readFile;
using tova::test::TestEnv;

namespace {

// One entry for makeZip(). A directory is given as a name ending in a slash with empty data, and
// without `deflate` the data goes in uncompressed.
struct ZipItem {
    std::string name;
    std::string data;
    bool deflate = false;
};

// Appends the low byte first, as zip wants its numbers. le32() builds on it: 0x04034b50 goes out
// as 50 4b 03 04, which is "PK" and two more bytes.
void le16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void le32(std::string& out, uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

std::string rawDeflate(const std::string& data) {
    z_stream z{};
    // Negative window bits make zlib write a bare deflate stream. A zip entry holds just that,
    // without the zlib header and checksum that the default would add.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the worst case for these settings, so a single deflate() call with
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
    // `body` collects the local headers with their data, `directory` the central directory. Both
    // grow in step, one record each per item, and are joined at the end.
    std::string body;
    std::string directory;
    for (const ZipItem& item : items) {
        const std::string stored = item.deflate ? rawDeflate(item.data) : item.data;
        // The checksum covers the unpacked data, not the stored bytes, so it is taken from
        // item.data even for a deflated entry.
        uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(item.data.data()),
                                        static_cast<uInt>(item.data.size())));
        // Flipping one bit spoils the checksum in both headers alike. They still agree with each
        // other, so the damage shows when the data itself is checked.
        if (badCrc) crc ^= 1;
        // Must be read before this item's local header is appended: the directory record points at
        // the start of that header.
        const uint32_t offset = static_cast<uint32_t>(body.size());
        // Writes the run of fields that the local header and the directory record have in common,
        // from the version needed to the length of the extra field. Each caller adds its own
        // signature first, and the directory record also the version that made it.
        auto common = [&](std::string& out) {
            le16(out, 20);
            le16(out, 0);
            // Method 8 is deflate, 0 is stored. The two sizes further down are the packed one
            // first, then the unpacked one; they are equal for a stored entry.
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
    // Two 16-bit disk numbers in one go, both 0 for an archive in one piece. The entry count
    // follows twice for the same reason: on this disk and in total.
    le32(end, 0);
    le16(end, static_cast<unsigned>(items.size()));
    le16(end, static_cast<unsigned>(items.size()));
    le32(end, static_cast<uint32_t>(directory.size()));
    // The directory starts right behind the body, so the body's size is its offset. This holds as
    // long as the parts are joined in the order of the return below.
    le32(end, static_cast<uint32_t>(body.size()));
    le16(end, 0);
    return body + directory + end;
}

// Notes each delegate call for the test to compare later. The thread it is constructed on counts
// as the main thread, so it has to be made on the thread that runs the frames. Tests reset it by
// assigning a new Recorder, which keeps the address that the AssetsManager was given.
struct Recorder : engine::AssetsManagerDelegate {
    std::vector<int> errors;
    std::vector<int> progress;
    int successes = 0;
    bool offMainThread = false;  // a call came on another thread than the test's
    std::thread::id mainThread = std::this_thread::get_id();
    void onError(int code) override {
        note();
        errors.push_back(code);
    }
    void onProgress(int percent) override {
        note();
        progress.push_back(percent);
    }
    void onSuccess() override {
        note();
        ++successes;
    }
    // The flag sticks once set, so a single call from a wrong thread is still seen at the end of
    // the test.
    void note() { offMainThread |= std::this_thread::get_id() != mainThread; }
};

// Holds a reply in mid-transfer until the test lets it go (or 20 s pass).
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
    void hold() {
        std::unique_lock<std::mutex> lock(mutex);
        reached = true;
        changed.notify_all();
        // Waiting gives up the mutex, so wasReached() and release() can get in meanwhile. The
        // predicate also covers a release() that came before hold(): `open` is then already true
        // and the reply goes on at once.
        changed.wait_for(lock, std::chrono::seconds(20), [this] { return open; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool wasReached() {
        std::lock_guard<std::mutex> lock(mutex);
        return reached;
    }
};

// Runs frames of the main loop until `done` holds or 30 s (wall clock) have passed.
bool framesUntil(const std::function<bool()>& done) {
    return tova::test::waitUntil(
        [&] {
            // A frame runs before each check, so `done` sees what that frame delivered to the
            // delegate.
            engine::Director::getInstance()->mainLoop(1.0f / 60);
            return done();
        },
        std::chrono::seconds(30));
}

// Serves "/versionAndroid.txt" and "/ResourcesAndroid.zip" from the map; other paths get 404.
Server::Handler files(const std::map<std::string, std::string>& content) {
    // The map is captured by copy, since callers pass a temporary that is gone before the first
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
        // The storage folder itself is not made here, just its parent, so the updater starts with
        // a path that the test has not created.
        storage_ = TestEnv::makeDir("storage") + "resources";
    }
    std::unique_ptr<AssetsManager> updater(const Server& server) {
        auto am =
            std::make_unique<AssetsManager>(server.baseUrl() + "/ResourcesAndroid.zip",
                                            server.baseUrl() + "/versionAndroid.txt", storage_);
        // The recorder is a member of the fixture and so outlives every updater that a test holds
        // in a local variable.
        am->setDelegate(&recorder_);
        am->setConnectionTimeout(3);
        return am;
    }
    // Starts the download and runs frames until the delegate has heard its outcome.
    void updateToTheEnd(AssetsManager& am) {
        am.update();
        EXPECT_TRUE(framesUntil([&] { return !am.isUpdating(); }));
        EXPECT_FALSE(recorder_.offMainThread);
    }
    std::string storage_;
    Recorder recorder_;
};

}  // namespace

TEST_F(AssetsManagerTest, ChecksTheVersionThenDownloadsAndUnpacks) {
    const std::string big(300000, 'z');
    // The items cover a directory entry, a stored file, a large deflated one and a name with a
    // leading "./", which must land as plain c.txt in the storage.
    const std::string package = makeZip({{"dir/", "", false},
                                         {"a.txt", "alpha", false},
                                         {"dir/b.txt", big, true},
                                         {"./c.txt", "gamma", true}});
    Server server(files({{"/versionAndroid.txt", "1.0.7\n"}, {"/ResourcesAndroid.zip", package}}));
    auto am = updater(server);
    ASSERT_TRUE(am->checkUpdate());
    // The size is known after the check, before any download has begun.
    EXPECT_EQ(am->getPackageSize(), static_cast<int64_t>(package.size()));
    updateToTheEnd(*am);
    EXPECT_TRUE(recorder_.errors.empty());
    EXPECT_EQ(recorder_.successes, 1);
    ASSERT_FALSE(recorder_.progress.empty());
    EXPECT_EQ(recorder_.progress.back(), 100);
    EXPECT_EQ(readFile(storage_ + "/a.txt"), "alpha");
    EXPECT_EQ(readFile(storage_ + "/dir/b.txt"), big);
    EXPECT_EQ(readFile(storage_ + "/c.txt"), "gamma");
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage_ + "/.package.zip.part"));
    // The served text was "1.0.7" with a line break; the stored version has none.
    EXPECT_EQ(AssetsManager::getVersion(), "1.0.7");

    // The same version again is no update.
    EXPECT_FALSE(updater(server)->checkUpdate());
    EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kNoNewVersion}));

    // A server that offers no update at all.
    recorder_ = Recorder();
    // Here the version file answers 404. That counts as no new version, unlike a server that
    // cannot be reached, which NetworkAndPackageFailures expects as kNetwork.
    Server none(files({}));
    EXPECT_FALSE(updater(none)->checkUpdate());
    EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kNoNewVersion}));
}

// The download goes on while frames run; the delegate hears the progress on the main thread, at
// most once a frame, and a cancel cuts the transfer and leaves nothing behind.
TEST_F(AssetsManagerTest, DownloadsOnItsOwnThreadAndCancels) {
    // Stored, not deflated: a run of 4 MiB of the same letter would otherwise shrink to a few
    // kilobytes and leave hardly any transfer to stop midway.
    const std::string package = makeZip({{"big.bin", std::string(4 << 20, 'q')}});
    // The cancelled pass has to come first. It expects an empty version at its end, and the full
    // pass stores "5".
    for (bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "to the end");
        recorder_ = Recorder();
        auto gate = std::make_shared<Gate>();
        Server server([&package, gate](const Server::Request& request) {
            Server::Reply reply;
            if (request.path == "/versionAndroid.txt") {
                reply.body = "5";
            } else {
                reply.body = package;
                // Just the GET of the package stops at the gate. A request for it by another
                // method is answered straight through, so the steps before the download do not
                // hang.
                if (request.method == "GET") reply.halfway = [gate] { gate->hold(); };
            }
            return reply;
        });
        auto am = updater(server);
        am->update();
        EXPECT_TRUE(am->isUpdating());
        // Frames go on while the package stands still in mid-transfer, and show how far it got.
        ASSERT_TRUE(framesUntil([&] {
            // The gate tells how far the server is, while the progress reaches the delegate in a
            // later frame, so both are awaited. The test for an empty list must stand before
            // back().
            return gate->wasReached() && !recorder_.progress.empty() &&
                   recorder_.progress.back() >= 40;
        }));
        engine::Director::getInstance()->stepFrames(3);
        EXPECT_LT(recorder_.progress.back(), 100);
        EXPECT_TRUE(am->isUpdating());
        EXPECT_EQ(recorder_.successes, 0);
        if (cancelled) {
            // Cancelling comes before the gate opens; the other way round the download might
            // finish first. The number of progress calls is kept to show that five more frames add
            // none.
            const size_t told = recorder_.progress.size();
            am->cancel();  // while the transfer stands still
            gate->release();
            EXPECT_FALSE(am->isUpdating());
            engine::Director::getInstance()->stepFrames(5);
            EXPECT_EQ(recorder_.progress.size(), told);
            EXPECT_TRUE(recorder_.errors.empty());
            EXPECT_EQ(recorder_.successes, 0);
            EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage_ + "/big.bin"));
            EXPECT_FALSE(
                engine::FileUtils::getInstance()->isFileExist(storage_ + "/.package.zip.part"));
            EXPECT_EQ(AssetsManager::getVersion(), "");
        } else {
            gate->release();
            EXPECT_TRUE(framesUntil([&] { return !am->isUpdating(); }));
            EXPECT_EQ(recorder_.successes, 1);
            EXPECT_EQ(recorder_.progress.back(), 100);
            // Each frame told one percentage at most: never the same one twice in a row.
            for (size_t i = 1; i < recorder_.progress.size(); ++i)
                EXPECT_LT(recorder_.progress[i - 1], recorder_.progress[i]);
            EXPECT_EQ(AssetsManager::getVersion(), "5");
        }
        EXPECT_FALSE(recorder_.offMainThread);
    }
}

TEST_F(AssetsManagerTest, EntryLeavingTheStorageFailsThePackageWhole) {
    for (const std::string& bad : {std::string("../evil.txt"), std::string("/tmp/evil.txt"),
                                   std::string("dir/../../evil.txt"), std::string("a\\..\\b")}) {
        recorder_ = Recorder();
        // The good entry stands before the bad one, so a package that was written out entry by
        // entry would leave good.txt behind. The list of bad names has a climb, an absolute path,
        // a climb hidden behind a folder, and backslashes, refused even though "a\..\b" would come
        // down to plain b.
        const std::string package = makeZip({{"good.txt", "fine"}, {bad, "evil"}});
        Server server(files({{"/versionAndroid.txt", "2"}, {"/ResourcesAndroid.zip", package}}));
        auto am = updater(server);
        updateToTheEnd(*am);  // checks first on its own
        EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kUncompress})) << bad;
        EXPECT_EQ(recorder_.successes, 0);
        EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage_ + "/good.txt")) << bad;
        // The failed version is not stored, so "2" counts as new again in the next pass.
        EXPECT_EQ(AssetsManager::getVersion(), "");
    }
    // Two dots inside a longer name are harmless: the parts here are "a", "..b" and "c..d", none
    // of them exactly "..".
    EXPECT_TRUE(AssetsManager::isSafeEntryName("a/..b/c..d"));
    EXPECT_FALSE(AssetsManager::isSafeEntryName(".."));
    EXPECT_FALSE(AssetsManager::isSafeEntryName(""));
}

TEST_F(AssetsManagerTest, NetworkAndPackageFailures) {
    // Nothing listens: the version check is a network error.
    const std::string base =
        "http://127.0.0.1:" + std::to_string(tova::test::TcpPeer::unusedPort());
    AssetsManager offline(base + "/ResourcesAndroid.zip", base + "/versionAndroid.txt", storage_);
    offline.setDelegate(&recorder_);
    EXPECT_FALSE(offline.checkUpdate());
    EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kNetwork}));

    // A version without a package: the download is a network error.
    recorder_ = Recorder();
    Server noPackage(files({{"/versionAndroid.txt", "3"}}));
    auto missing = updater(noPackage);
    // The check succeeds on the version file alone. The absent package shows as a size of 0 and
    // turns into an error when the download is tried.
    EXPECT_TRUE(missing->checkUpdate());
    EXPECT_EQ(missing->getPackageSize(), 0);
    updateToTheEnd(*missing);
    EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kNetwork}));

    // A damaged package (a wrong CRC, or no archive at all) fails to unpack.
    for (const std::string& package :
         {makeZip({{"a.txt", "alpha", true}}, true), std::string("not a zip at all")}) {
        recorder_ = Recorder();
        Server server(files({{"/versionAndroid.txt", "4"}, {"/ResourcesAndroid.zip", package}}));
        auto am = updater(server);
        updateToTheEnd(*am);
        EXPECT_EQ(recorder_.errors, (std::vector<int>{AssetsManager::kUncompress}));
        EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage_ + "/a.txt"));
    }
    // Neither the absent package of version 3 nor the damaged ones of version 4 left a version
    // behind.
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
            const bool ok = reader.extract(entry, [&](const char* b, size_t n) {
                out.append(b, n);
                return true;
            });
            // Output is judged when extract() reports success; what the callback received before a
            // failure does not count.
            if (ok) {
                EXPECT_TRUE(out == "alpha" || out == "beta");
            }
        }
    }
    // The counter-check: the same bytes uncut open with both entries, so the refusals above come
    // from the cutting.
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
    for (int i = 0; i < 5000; ++i) big += "row " + std::to_string(i) + "\n";
    const std::map<std::string, std::string> files = {{"a.txt", "alpha"}, {"sub/b.txt", big}};
    for (const auto& [name, data] : files) tova::test::writeFile(tree + name, data);
    struct Tool {
        const char* what;
        std::string command;
    } tools[] = {
        {"deflated", "zip -q -r -9 ../deflated.zip ."},
        {"ZIP64 records", "zip -q -r -fz ../zip64.zip ."},
        {"data descriptors", "zip -q -r - . | cat > ../streamed.zip"},
    };
    for (const Tool& t : tools) {
        // Each command runs inside the tree and writes to "../", so that the archive does not
        // become part of what is being packed. This needs a shell with zip on the machine; without
        // it the test stops here.
        ASSERT_EQ(system(("cd '" + tree + "' && " + t.command).c_str()), 0) << t.what;
    }
    for (const char* archive : {"deflated.zip", "zip64.zip", "streamed.zip"}) {
        engine::ZipReader reader;
        ASSERT_TRUE(reader.open(dir + archive)) << archive;
        std::map<std::string, std::string> got;
        for (const auto& entry : reader.entries()) {
            // Packing "." recursively also records the folders, which the expected map does not
            // hold.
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
        // Comparing whole maps finds missing, extra and altered files at once, whatever the order
        // of the entries.
        EXPECT_EQ(got, files) << archive;
    }
}
