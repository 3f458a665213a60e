#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "server/ServerFixture.h"

namespace devtest {
namespace {

using Clock = std::chrono::steady_clock;

struct Sockets {
    std::vector<int> fds;
    ~Sockets() {
        for (int fd : fds) ::close(fd);
    }
};

// True when the server ends the connection (end of stream or reset) within `seconds`.
bool closedWithin(int fd, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    char buf[256];
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
    return false;
}

// Raw bytes to the HTTP port; everything the server sent back until it closed.
std::string rawHttp(int port, const std::string& bytes) {
    int fd = connectTo(port);
    if (fd < 0) return "";
    std::string out;
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

int status(const std::string& reply) {
    return reply.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(reply.c_str() + 9) : 0;
}

// Raises the soft descriptor limit to the hard one; returns what is allowed now.
rlim_t descriptorLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

TEST_F(ServerTest, TheAccountServiceKeepsItsHttpLimits) {
    const int port = server.httpPort();
    const std::string login = "POST /tova-account/login HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"header over 16 KB", login + "X-Pad: " + std::string(17000, 'a') + "\r\n\r\n", 431},
        {"length not a number", login + "Content-Length: 1x\r\n\r\n1", 400},
        {"two different lengths", login + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
        {"chunked body", login + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 411},
        {"body over 64 KB announced", login + "Content-Length: 65537\r\n\r\n", 413},
        {"not a request line", "HELLO\r\n\r\n", 400},
        {"update with another method", "PUT /versionAndroid.txt HTTP/1.1\r\n\r\n", 405},
        {"unknown path", "GET /etc/passwd HTTP/1.1\r\n\r\n", 404},
        {"no length: an empty body, refused by the action", login + "\r\n", 200},
    };
    for (const Case& c : cases) EXPECT_EQ(status(rawHttp(port, c.request)), c.status) << c.what;

    // A client that waits for "100 Continue" gets it, then the answer to its body.
    const std::string body = R"({"username":"cont1","password":"pw1"})";
    int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    std::string head =
        "POST /tova-account/fastlogin HTTP/1.1\r\nExpect: 100-continue\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";
    ASSERT_EQ(send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(status(std::string(buf, static_cast<size_t>(n))), 100);
    ASSERT_EQ(send(fd, body.data(), body.size(), 0), static_cast<ssize_t>(body.size()));
    std::string reply;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
    ::close(fd);
    EXPECT_EQ(status(reply), 200);
    EXPECT_NE(reply.find("\r\n\r\n1{"), std::string::npos) << reply;
}

// A database failure is not a wrong password: its own status and log line, and a body the
// client still reads as a refusal.
TEST_F(ServerTest, ADatabaseFailureHasItsOwnHttpAnswer) {
    Player p;
    enter(p, "dbfail1", "故障");
    ASSERT_TRUE(dbExec(db, "DROP TABLE login_keys"));
    Json::Value again;
    again["username"] = "dbfail1";
    again["password"] = "dbfail1";
    HttpReply r = httpRequest(server.httpPort(), "POST", "/tova-account/fastlogin", compact(again));
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body, "0");
    EXPECT_TRUE(server.logShows("fastlogin database failure")) << server.log();
    again["password"] = "wrong1";
    EXPECT_EQ(account(server.httpPort(), "login", again), "0");  // a refusal stays a refusal
}

// Deadlines run on timers from the connection, not per read: a slow client cannot stretch them.
TEST(DevServerNetwork, DeadlinesCloseSilentAndSlowClients) {
    std::string dir = tova::test::TestEnv::makeDir("deadlines");
    DevServer server;
    ASSERT_TRUE(server.start(dir + "db.sqlite", {"--first-link-seconds", "1", "--heartbeat-seconds",
                                                 "1", "--request-seconds", "1"}))
        << server.log();

    int silent = connectTo(server.gamePort());
    ASSERT_GE(silent, 0);
    // An HTTP request that trickles in a byte at a time never completes.
    int slow = connectTo(server.httpPort());
    ASSERT_GE(slow, 0);
    Player p;
    ASSERT_EQ(p.enter(server, "deadline1", "守时"), "");
    const std::string line = "POST /tova-account/login HTTP/1.1\r\n";
    auto started = Clock::now();
    bool slowClosed = false;
    for (size_t i = 0; i < line.size() && !slowClosed; ++i) {
        if (send(slow, &line[i], 1, MSG_NOSIGNAL) != 1) break;
        slowClosed = closedWithin(slow, 0.25);
    }
    EXPECT_TRUE(slowClosed || closedWithin(slow, 3));
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(4));
    EXPECT_TRUE(closedWithin(silent, 3));

    // A linked player who keeps its heartbeat stays; once silent for three periods, it goes.
    for (int beat = 0; beat < 8; ++beat) {
        Json::Value hb;
        hb["6"] = 666;
        ASSERT_EQ(p.game.request(666, hb)["result"].asInt(), 1) << "heartbeat " << beat;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(p.game.closedByPeer());
    EXPECT_EQ(server.stop(), 0);
    const std::string log = server.log();
    EXPECT_NE(log.find("closed: no first link within 1 s"), std::string::npos) << log;
    EXPECT_NE(log.find("closed: request not whole within 1 s"), std::string::npos) << log;
    EXPECT_NE(log.find("closed: no frame for 3 s"), std::string::npos) << log;
}

// The game sends no heartbeat while a new player reads the opening pages and names the character:
// such a connection outlives three heartbeat periods, and has its own, longer, silence window.
TEST(DevServerNetwork, APlayerNamingTheCharacterIsNotCutOffForSilence) {
    std::string dir = tova::test::TestEnv::makeDir("creation-deadline");
    DevServer server;
    ASSERT_TRUE(
        server.start(dir + "db.sqlite", {"--heartbeat-seconds", "1", "--creation-seconds", "5"}))
        << server.log();
    Player naming;
    ASSERT_EQ(naming.link(server, "naming1"), "");
    ASSERT_FALSE(naming.hadCharacter);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(naming.game.request(201, newCharacter("起名"))["result"].asInt(), 1) << server.log();
    // Once the character exists, the heartbeat's window holds again.
    EXPECT_TRUE(naming.game.closedByPeer());

    Player silent;
    ASSERT_EQ(silent.link(server, "naming2"), "");
    EXPECT_TRUE(silent.game.closedByPeer());
    EXPECT_EQ(server.stop(), 0);
    const std::string log = server.log();
    EXPECT_NE(log.find("closed: no frame for 3 s"), std::string::npos) << log;
    EXPECT_NE(log.find("closed: no frame for 5 s before the character was made"), std::string::npos)
        << log;
}

// The review's reproduction: idle game connections and slow HTTP connections beyond every limit
// while a new player comes in.
TEST(DevServerNetwork, IdleAndSlowClientsNeverKeepANewPlayerOut) {
    int idleGame = 2000, slowHttp = 1100;
    // Each connection costs a descriptor here and one in the server.
    const rlim_t limit = descriptorLimit();
    if (limit < static_cast<rlim_t>(idleGame + slowHttp + 200)) {
        const double scale = static_cast<double>(limit - 200) / (idleGame + slowHttp);
        idleGame = static_cast<int>(idleGame * scale);
        slowHttp = static_cast<int>(slowHttp * scale);
        std::printf("descriptor limit %llu: %d idle and %d slow connections\n",
                    static_cast<unsigned long long>(limit), idleGame, slowHttp);
    }
    std::string dir = tova::test::TestEnv::makeDir("crowd");
    DevServer server;
    ASSERT_TRUE(server.start(dir + "db.sqlite")) << server.log();
    Sockets held;
    for (int i = 0; i < idleGame; ++i) {
        int fd = connectTo(server.gamePort());
        ASSERT_GE(fd, 0) << "game connection " << i;
        held.fds.push_back(fd);
    }
    for (int i = 0; i < slowHttp; ++i) {
        int fd = connectTo(server.httpPort());
        ASSERT_GE(fd, 0) << "http connection " << i;
        ASSERT_EQ(send(fd, "P", 1, MSG_NOSIGNAL), 1);
        held.fds.push_back(fd);
    }
    auto started = Clock::now();
    Player p;
    std::string error = p.enter(server, "newcomer1", "新来的");
    auto took = Clock::now() - started;
    EXPECT_EQ(error, "");
    EXPECT_LT(took, std::chrono::seconds(5)) << std::chrono::duration<double>(took).count() << " s";
    EXPECT_TRUE(server.running());
    EXPECT_EQ(server.stop(), 0);
    const std::string log = server.log();
    // Both ports were past their limit of 1024: the oldest idle connections made room.
    if (idleGame > 1024 && slowHttp > 1024) {
        EXPECT_NE(log.find("closed: closed to make room for a new connection at the limit"),
                  std::string::npos);
    }
}

// Without a thread beyond the main one (a process limit of one), the server still serves.
void noThreads() {
    rlimit one{1, 1};
    setrlimit(RLIMIT_NPROC, &one);
    // The limit does not bind the superuser: the server then runs as nobody.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
}

TEST(DevServerNetwork, AProcessLimitTooLowForThreadsLeavesTheServerServing) {
#ifdef TOVA_TEST_EMULATOR
    GTEST_SKIP() << "qemu-user runs a thread of its own beside the program's, which a process "
                    "limit of one forbids";
#endif
    // A folder of its own that the unprivileged user may write (the scratch folder is private).
    char pattern[] = "/tmp/tova-nothreads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{dir};
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    // The program too: the build folder may be one that only its owner can enter.
    const std::string program = dir + "tova-devserver";
    std::error_code copyError;
    std::filesystem::copy_file(binaryPath(), program, copyError);
    ASSERT_FALSE(copyError) << copyError.message();
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // A sanitizer build's leak check at exit needs a thread of its own: off for this child.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string kept = sanitizer ? sanitizer : "";
    setenv("ASAN_OPTIONS", (kept + (kept.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    DevServer server;
    server.useBinary(program);
    server.beforeExec(noThreads);
    const bool started = server.start(dir + "db.sqlite", {"--hash-rounds", "1000"});
    if (sanitizer) {
        setenv("ASAN_OPTIONS", kept.c_str(), 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
    ASSERT_TRUE(started) << server.log();
    Player a, b;
    EXPECT_EQ(a.enter(server, "nothread1", "单线"), "") << server.log();
    EXPECT_EQ(b.enter(server, "nothread2", "单线二"), "") << server.log();
    EXPECT_EQ(a.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 1);
    EXPECT_EQ(server.stop(), 0);
    const std::string log = server.log();
    EXPECT_NE(log.find("the database work runs on the network threads"), std::string::npos) << log;
    EXPECT_NE(log.find("network: cannot start a thread"), std::string::npos) << log;
}

// A database file deleted or replaced under the running server: no write into the lost file is
// acknowledged, and the server stops with an error.
TEST(DevServerNetwork, ALostDatabaseFileStopsTheServerLoudly) {
    for (bool replace : {false, true}) {
        std::string dir = tova::test::TestEnv::makeDir("lostdb");
        std::string path = dir + "db.sqlite";
        DevServer server;
        ASSERT_TRUE(server.start(path)) << server.log();
        Player p;
        ASSERT_EQ(p.enter(server, "lost1", "失踪"), "");
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
        if (replace) {
            ASSERT_TRUE(dbExec(dir + "other.sqlite", "CREATE TABLE t (x)"));
            ASSERT_EQ(std::rename((dir + "other.sqlite").c_str(), path.c_str()), 0);
        }
        Json::Value start = p.game.request(253, stage(1, 1, 1, 1));
        EXPECT_NE(start["result"].asInt(), 1) << replace;
        EXPECT_EQ(server.wait(), 3) << replace;
        EXPECT_TRUE(server.logShows("was deleted or replaced while serving")) << server.log();
    }
}

}  // namespace
}  // namespace devtest
