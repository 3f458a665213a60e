#include "DevServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace devtest {

namespace {
constexpr int kTimeoutSeconds = 60;

// send() may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL turns a
// write to a closed connection into an error, where SIGPIPE would end the test program.
bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Appends four bytes, highest first: 253 becomes 00 00 00 FD. The unsigned copy keeps the bit
// pattern of negative values.
void putInt(std::string& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((u >> shift) & 255));
}

int32_t getInt(const char* p) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) |
                                (uint32_t(b[2]) << 8) | uint32_t(b[3]));
}
}  // namespace

int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // Set after connect(), so the limits bound reads and writes but not the connecting. A silent
    // server makes recv() fail after 60 seconds.
    timeval tv{kTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::string binaryPath() {
    return std::string(TOVA_BINARY_DIR) + "/server/tova-devserver";
}

DevServer::~DevServer() {
    stop();
}

// Learns the ports from the child's first line. When a child did start but the result is false,
// pid_ and the reader thread stay set until stop() or the destructor cleans them up. An earlier
// run must be stopped first, because assigning over a joinable std::thread ends the program.
bool DevServer::start(const std::string& db, const std::vector<std::string>& extra) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args = {binary_.empty() ? binaryPath() : binary_,
                                     "--http-port",
                                     "0",
                                     "--game-port",
                                     "0",
                                     "--db",
                                     db};
    // Few hashing rounds keep the tests' many logins quick; `extra` may set them again.
    if (binary_.empty()) args.insert(args.end(), {"--hash-rounds", "1000"});
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
        // dup2() clears close-on-exec on the copies, so the server keeps the pipe only as its
        // stdout and stderr.
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        if (beforeExec_) beforeExec_();
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv() failed. _exit() skips the exit handlers and stdio buffers
        // inherited from the tests; the parent sees the pipe end without a line.
        _exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        return false;
    }
    // The first line names the ports; read it here, then let a thread keep the pipe drained.
    std::string first;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    // poll() waits at most 200 ms, so the deadline is checked even while the child prints nothing.
    // Single-byte reads stop right after the newline and leave the rest to the thread.
    while (first.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        if (read(out[0], &c, 1) != 1) break;
        first.push_back(c);
    }
    // No lock is needed, as no reader thread runs yet. A restart replaces the previous log.
    log_ = first;
    reader_ = std::thread([this, fd = out[0]] { drain(fd); });
    return std::sscanf(first.c_str(), "http=%d game=%d", &httpPort_, &gamePort_) == 2;
}

// Runs on the reader thread and owns `fd`. It ends once every write end of the pipe is closed,
// which is why start() closes the parent's copy after forking.
void DevServer::drain(int fd) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
}

bool DevServer::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
}

// Without a child nothing is sent and the result is -1. The guard matters, because kill() with pid
// -1 would signal every process the user may reach.
int DevServer::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return wait();
}

// Polls every 10 ms so that the time limit can be applied. A normal exit gives its code; a death
// by signal, a failed waitpid() or a kill at the limit gives -1.
int DevServer::wait() {
    if (pid_ <= 0) return -1;
    int status = 0, result = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    while (true) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (r < 0) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(10000);
    }
    // The system may give a reaped pid to another process, so it is forgotten here. Joining waits
    // for drain() to read what is left in the pipe.
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return result;
}

std::string DevServer::log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::string DevServer::logSoFar() {
    static std::atomic<int> marks{0};
    const std::string path = "/log-mark-" + std::to_string(++marks);
    httpRequest(httpPort_, "GET", path, "");
    logShows(path);
    return log();
}

// Each round searches a copy from log(), so the mutex is free during the sleep and the reader can
// append.
bool DevServer::logShows(const std::string& text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (log().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reads until the server closes the connection and does not use the reply's Content-Length.
// Without a connection or a complete HTTP/1.1 head the status stays 0 and the body empty.
HttpReply httpRequest(int port, const std::string& method, const std::string& path,
                      const std::string& body) {
    HttpReply reply;
    int fd = connectTo(port);
    if (fd < 0) return reply;
    std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string data;
    if (sendAll(fd, req)) {
        char buf[8192];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0) data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    size_t end = data.find("\r\n\r\n");
    if (data.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return reply;
    reply.status = std::atoi(data.c_str() + 9);
    reply.body = data.substr(end + 4);
    return reply;
}

std::string account(int port, const std::string& action, const Json::Value& body) {
    return httpRequest(port, "POST", "/tova-account/" + action, compact(body)).body;
}

// Nine fixed bytes, the length, the command id and the body. The length counts the id but not
// itself: the body "{}" gives 4 + 2 = 6 in a frame of 19 bytes.
std::string frame(int32_t command, const std::string& body) {
    std::string out = {0x4E, 0x25, 0x26, 0x30, 0x09, 0, 0, 0, 0};
    putInt(out, static_cast<int32_t>(body.size() + 4));
    putInt(out, command);
    return out + body;
}

// Writes one line with UTF-8 characters unescaped and object keys in sorted order, so equal values
// give equal texts to compare.
std::string compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return Json::writeString(b, v);
}

bool parse(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errors;
    return r->parse(text.data(), text.data() + text.size(), &out, &errors);
}

GameClient::~GameClient() {
    close();
}

bool GameClient::connect(int port) {
    close();
    fd_ = connectTo(port);
    return fd_ >= 0;
}

void GameClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool GameClient::sendRaw(const std::string& bytes) {
    return fd_ >= 0 && sendAll(fd_, bytes);
}

bool GameClient::readExact(char* p, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t k = recv(fd_, p + got, n - got, 0);
        if (k <= 0) return false;
        got += static_cast<size_t>(k);
    }
    return true;
}

// The 17-byte head is 9 fixed bytes, 4 of length and 4 of command id. A length below 4 could not
// hold the id. `command` is set before the body is read, so the outputs count only after true.
bool GameClient::readFrame(int32_t& command, std::string& body) {
    char head[17];
    if (fd_ < 0 || !readExact(head, sizeof head)) return false;
    int32_t length = getInt(head + 9);
    if (std::memcmp(head, "\x4E\x25\x26\x30\x09\0\0\0\0", 9) != 0 || length < 4 ||
        length > 61440 - 13) {
        return false;
    }
    command = getInt(head + 13);
    body.assign(static_cast<size_t>(length - 4), '\0');
    return body.empty() || readExact(&body[0], body.size());
}

// recv() returns 0 only at the end of the stream. A time-out gives -1 and waiting data gives 1, so
// both count as not closed.
bool GameClient::closedByPeer() {
    char c;
    return fd_ >= 0 && recv(fd_, &c, 1, 0) == 0;
}

// The very next frame has to be the answer. A null value reads as 0 through asInt(), so a test of
// "result" against 1 also catches failed connections.
Json::Value GameClient::request(int32_t command, const Json::Value& body) {
    int32_t got = 0;
    std::string text;
    Json::Value answer;
    if (!sendRaw(frame(command, compact(body))) || !readFrame(got, text) || got != command ||
        !parse(text, answer)) {
        return Json::Value();
    }
    return answer;
}

// The session key from the HTTP login opens the game connection through 999, whose answer supplies
// the id that load() sends.
std::string Player::link(DevServer& server, const std::string& accountName) {
    name = accountName;
    Json::Value creds;
    creds["username"] = name;
    creds["password"] = name;
    std::string reply = account(server.httpPort(), "fastlogin", creds);
    Json::Value login;
    if (reply.empty() || reply[0] != '1' || !parse(reply.substr(1), login)) {
        return "fastlogin: " + reply;
    }
    skey = login["skey"].asString();
    const Json::Value& srv = login["serverList"][0];
    if (srv["socketPort"].asInt() != server.gamePort() || srv["ip"].asString() != "127.0.0.1") {
        return "server list does not point at the game port";
    }
    if (!game.connect(srv["socketPort"].asInt())) return "cannot connect";
    Json::Value first;
    first["skey"] = skey;
    Json::Value a = game.request(999, first);
    if (a["result"].asInt() != 1) return "999: " + compact(a);
    id = a["playerId"].asInt64();
    hadCharacter = a["hadrole"].asInt() == 1;
    Json::Value g;
    g["gonggaoid"] = 1;
    if (game.request(218, g)["result"].asInt() != 1) return "218 failed";
    return "";
}

std::string Player::enter(DevServer& server, const std::string& accountName,
                          const std::string& nick) {
    std::string error = link(server, accountName);
    if (!error.empty()) return error;
    if (!hadCharacter) {
        Json::Value made = game.request(201, newCharacter(nick));
        if (made["result"].asInt() != 1) return "201: " + compact(made);
    }
    return load() ? "" : "loading failed";
}

Json::Value newCharacter(const std::string& nick, const std::string& desc) {
    Json::Value c;
    c["nick"] = nick;
    c["sex"] = 1;
    c["party"] = 2;
    c["icon"] = "xxx.png";
    c["desc"] = desc;
    return c;
}

// Stores each answer at its place in the chain, so 215 is found in loaded[4]. The first refusal
// stops the loop, and later entries keep what an earlier load put there.
bool Player::load() {
    const int32_t chain[10] = {212, 217, 213, 214, 215, 211, 301, 219, 220, 304};
    for (int i = 0; i < 10; ++i) {
        Json::Value body;
        if (chain[i] == 219) {
            body["loginTime"] = "x";
        } else {
            body["plyid"] = Json::Int64(id);
        }
        if (chain[i] == 217) body["commandId"] = 217;
        loaded[i] = game.request(chain[i], body);
        if (loaded[i]["result"].asInt() != 1) return false;
    }
    return true;
}

std::string Player::snapshot() {
    if (!load()) return "<loading failed>";
    std::string out;
    for (int i = 0; i < 10; ++i) {
        // A copy, so `loaded` keeps the time-dependent fields for the tests that check them.
        Json::Value v = loaded[i];
        // Action points regenerate with the clock; they are compared where a test needs them.
        v.removeMember("resume");
        v.removeMember("bction");
        out += compact(v) + "\n";
    }
    return out;
}

Json::Value stage(int zhang, int jie, int guan, int diff) {
    Json::Value v;
    v["zhang"] = zhang;
    v["jie"] = jie;
    v["guan"] = guan;
    v["diff"] = diff;
    return v;
}

}  // namespace devtest

namespace devtest {

// Opens read-only and waits up to 20 seconds for a lock, since the server may be writing. A
// statement without "?" works too, because the result of the bind is not checked.
int64_t dbInt(const std::string& path, const std::string& sql, int64_t param) {
    sqlite3* db = nullptr;
    int64_t value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 20000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, param);
            if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

std::vector<std::vector<int64_t>> dbRows(const std::string& path, const std::string& sql,
                                         int64_t param) {
    std::vector<std::vector<int64_t>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 20000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, param);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::vector<int64_t> row;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    row.push_back(sqlite3_column_int64(stmt, c));
                rows.push_back(std::move(row));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// Creates a missing file. sqlite3_exec() runs several statements separated by semicolons and stops
// at the first that fails.
bool dbExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, 20000);
        ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    return ok;
}

// Both inserts draw on a recursive table of k = 0 to count - 1. With first 1000, step 2 and count
// 3 the ids are 1000, 1002 and 1004. `count` has to be at least 1, since the row k = 0 is always
// there.
bool seedPlayers(const std::string& db, int64_t model, int64_t first, int64_t count, int64_t step) {
    const std::string n =
        "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < " +
        std::to_string(count - 1) + ") ";
    const std::string id = std::to_string(first) + " + k * " + std::to_string(step);
    // The id stands in parentheses after || because that operator binds tighter than + and * in
    // SQLite.
    return dbExec(db, n + "INSERT INTO accounts (id, username, pass_hash, created) SELECT " + id +
                          ", 'seed' || (" + id + "), 'none', 0 FROM n") &&
           dbExec(db, n +
                          "INSERT INTO characters (id, nick, sex, party, icon, descr, money, "
                          "diamond, friendcoin, ap, ap_time, lv, exp, deck0, deck1, deck2, deck3, "
                          "deck4, social_seq, pt_zhang, pt_jie, pt_guan, hd_zhang, hd_jie, "
                          "hd_guan, created) SELECT " +
                          id + ", '种子' || (" + id +
                          "), sex, party, icon, descr, money, diamond, friendcoin, ap, ap_time, "
                          "lv, exp, deck0, deck1, deck2, deck3, deck4, social_seq, pt_zhang, "
                          "pt_jie, pt_guan, hd_zhang, hd_jie, hd_guan, created FROM n, characters"
                          " WHERE characters.id = " +
                          std::to_string(model));
}

}  // namespace devtest

#include <tinyxml2.h>

namespace devtest {

// Each child of the root is a row. An element without text becomes an empty text, a repeated tag
// keeps its last value, and a file that cannot be loaded gives no rows.
std::vector<ContentRow> contentTable(const std::string& file) {
    std::vector<ContentRow> rows;
    tinyxml2::XMLDocument doc;
    std::string path = std::string(TOVA_SOURCE_DIR) + "/content/" + file;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return rows;
    for (auto* r = doc.RootElement()->FirstChildElement(); r; r = r->NextSiblingElement()) {
        ContentRow row;
        for (auto* f = r->FirstChildElement(); f; f = f->NextSiblingElement()) {
            row[f->Name()] = f->GetText() ? f->GetText() : "";
        }
        rows.push_back(row);
    }
    return rows;
}

// Compares texts, so "1" does not match "01". Without a match the row is empty, and num() then
// gives -1.
ContentRow contentRow(const std::string& file, const ContentRow& match) {
    for (const ContentRow& row : contentTable(file)) {
        bool all = true;
        for (const auto& m : match) {
            auto it = row.find(m.first);
            all = all && it != row.end() && it->second == m.second;
        }
        if (all) return row;
    }
    return {};
}

int64_t num(const ContentRow& row, const std::string& field) {
    auto it = row.find(field);
    return it == row.end() ? -1 : std::atoll(it->second.c_str());
}

}  // namespace devtest
