#pragma once

// A client of our own for the development server's tests: it starts the server binary, speaks
// HTTP and the game frames over raw sockets, and reads the database the server writes. None of
// it comes from the game library, so the server is checked against an independent peer.

#include <json/json.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devtest {

// The server process, started on free loopback ports.
class DevServer {
public:
    DevServer() = default;
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Starts the binary with a database file and more options; false when it did not announce
    // its ports within the time limit.
    bool start(const std::string& db, const std::vector<std::string>& extra = {});
    // Sends `signal` (SIGTERM by default) and waits; returns the exit status (-1 when it had to
    // be killed or had crashed).
    int stop(int signal = 15);
    // Waits for the process to end by itself (killed after the time limit); the exit status.
    int wait();
    bool running();

    // Starts another build of the server (an older one side by side, in a benchmark): only the
    // options every build knows are given, the ports and the database.
    void useBinary(const std::string& path) { binary_ = path; }
    // Runs in the child between fork and exec (limits, user): async-signal-safe calls only.
    void beforeExec(void (*setup)()) { beforeExec_ = setup; }

    int httpPort() const { return httpPort_; }
    int gamePort() const { return gamePort_; }
    // Every line the server printed so far.
    std::string log();
    // Every line the server logged before this call: its log leaves in batches, so a request of
    // this call's own (answered 404 and logged) goes first and its line is waited for.
    std::string logSoFar();
    // Whether `text` shows up in the log within `timeoutMs`: a line the server prints after it
    // answered reaches the log through a pipe and a thread, a little after the answer.
    bool logShows(const std::string& text, int timeoutMs = 5000);
    pid_t pid() const { return pid_; }

private:
    void drain(int fd);

    void (*beforeExec_)() = nullptr;
    std::string binary_;
    pid_t pid_ = -1;
    int httpPort_ = 0, gamePort_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::string log_;
};

// The server binary of this build, or the one named by TOVA_DEVSERVER_BINARY.
std::string binaryPath();

// A loopback connection to `port` with the tests' time-outs on its reads and writes; -1 when
// refused.
int connectTo(int port);

struct HttpReply {
    int status = 0;
    std::string body;
};

// One HTTP/1.1 request on a fresh connection.
HttpReply httpRequest(int port, const std::string& method, const std::string& path,
                      const std::string& body = "");
// POST to an account action.
std::string account(int port, const std::string& action, const Json::Value& body);

std::string frame(int32_t command, const std::string& body);
std::string compact(const Json::Value& v);
bool parse(const std::string& text, Json::Value& out);

// One game connection.
class GameClient {
public:
    ~GameClient();
    bool connect(int port);
    void close();
    // Sends one request and waits for the answer frame; a null value when the connection failed
    // or the answer did not carry the request's command id.
    Json::Value request(int32_t command, const Json::Value& body);
    bool sendRaw(const std::string& bytes);
    // Reads one frame; false when the connection ended or timed out.
    bool readFrame(int32_t& command, std::string& body);
    // True when the server closed the connection (end of stream) within the time limit.
    bool closedByPeer();

private:
    bool readExact(char* p, size_t n);
    int fd_ = -1;
};

// A player who has gone through the account login, the first link and (if needed) the character
// creation and the loading chain.
struct Player {
    std::string name;
    std::string skey;
    int64_t id = 0;
    GameClient game;
    bool hadCharacter = false;
    Json::Value loaded[10];  // the answers of the loading chain, in chain order

    // Fast login under `name` (the password is the name), first link and announcement, as the
    // client does before it creates a character or loads. Returns an empty text on success or
    // what went wrong.
    std::string link(DevServer& server, const std::string& name);

    // Fast login under `name`, first link, a character named `nick` if it has none, loading.
    // Returns an empty text on success or what went wrong.
    std::string enter(DevServer& server, const std::string& name, const std::string& nick);
    // The loading chain: 212, 217, 213, 214, 215, 211, 301, 219, 220, 304.
    bool load();
    // What the server holds for this player, as the loading answers show it (time-dependent
    // figures removed), for before/after comparisons.
    std::string snapshot();
};

Json::Value stage(int zhang, int jie, int guan, int diff);
// The body of a character creation (201) under `nick`, as the game sends it.
Json::Value newCharacter(const std::string& nick, const std::string& desc = "desc");

// Reads one number from the server's database (the first column of the first row; -1 if none);
// `param` is bound to the statement's first "?".
int64_t dbInt(const std::string& path, const std::string& sql, int64_t param);
// Every row of a query of numbers (each column read as an integer), in the query's order; `param`
// is bound to the statement's first "?". Empty when the query fails.
std::vector<std::vector<int64_t>> dbRows(const std::string& path, const std::string& sql,
                                         int64_t param);
// Runs test-made SQL on the database (fixtures the game has no request for).
bool dbExec(const std::string& path, const std::string& sql);
// Players made in bulk (the game has no request that makes many at once): `count` accounts with
// characters copied from `model`'s, with the ids first, first + step, ...
bool seedPlayers(const std::string& db, int64_t model, int64_t first, int64_t count,
                 int64_t step = 1);

}  // namespace devtest

namespace devtest {

// Rows of a plain content table (tag -> text), for the expected figures of the tests.
using ContentRow = std::map<std::string, std::string>;
std::vector<ContentRow> contentTable(const std::string& file);
// The first row whose fields hold all the given values.
ContentRow contentRow(const std::string& file, const ContentRow& match);
int64_t num(const ContentRow& row, const std::string& field);

}  // namespace devtest
