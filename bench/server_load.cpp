// The development server under load: requests per second and latencies of the loading mix of a
// logged-in player and of whole sessions, over 1, 10 and 50 clients, against an echo server over
// the same framing (built here) with the same clients. With TOVA_BASELINE_DEVSERVER naming
// another build of the server (an older one, built side by side), the same mixes also run
// against it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/DevServer.h"
#include "support/RatioReporter.h"
#include "support/ServerBench.h"

namespace {

using devtest::DevServer;
using devtest::GameClient;
using devtest::Player;
using Clock = std::chrono::steady_clock;

// Sets the deadline, not the exact length, of a run: a client that has begun a pass of its mix
// finishes it, so a run lasts a little longer than this.
constexpr auto kMeasured = std::chrono::milliseconds(1000);  // per round and client count
// Has to agree with the Arg() values registered below. main() builds names such as "BM_Echo/10"
// from these numbers, and a name that no registered benchmark matches yields no figures and a
// non-zero exit status.
const int kClients[] = {1, 10, 50};

// --- the anchor: an echo server over the game framing, a thread per connection ---------------

class EchoServer {
public:
    // Listens on a loopback port that the kernel picks, then hands accepting to a thread. That
    // thread starts last, once fd_ and port_ are set.
    EchoServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port in addr is still zero here, which asks the kernel for any free one; getsockname
        // then writes the chosen port back into addr. A failed socket() ends up here as well,
        // since bind refuses a descriptor of -1.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 256) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            std::abort();
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] {
            while (true) {
                int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                int one = 1;
                // Without this, Nagle's algorithm could hold a small answer back until earlier
                // data is acknowledged, and the anchor's latencies would include that wait.
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                // The descriptor is captured by value because c ends with this turn of the loop
                // while the detached thread goes on using it. echo() closes it.
                std::thread([c] { echo(c); }).detach();
            }
        });
    }
    int port() const { return port_; }

private:
    // A stream socket may hand over fewer bytes than asked for, so this loops until n have
    // arrived. False means the peer closed or the read failed, even if part of the data came. With
    // n = 0 it succeeds without touching the socket, as happens for a frame without a body.
    static bool readExact(int fd, char* p, size_t n) {
        while (n > 0) {
            ssize_t k = ::recv(fd, p, n, 0);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }

    // Each frame goes back as it came: the same header, the same body.
    static void echo(int fd) {
        std::vector<char> frame(61440);
        // A client that hangs up between frames makes this read fail, which is the normal way out
        // of the loop.
        while (readExact(fd, frame.data(), 17)) {
            const unsigned char* h = reinterpret_cast<const unsigned char*>(frame.data());
            // Bytes 9 to 12 hold a big-endian length that counts the four header bytes after it
            // plus the body. A body of 100 bytes has length 104: the second read takes 104 - 4 =
            // 100 bytes and the whole frame is 104 + 13 = 117.
            const uint32_t length =
                (uint32_t{h[9]} << 24) | (uint32_t{h[10]} << 16) | (uint32_t{h[11]} << 8) | h[12];
            if (length < 4 || length + 13 > frame.size()) break;
            if (!readExact(fd, frame.data() + 17, length - 4)) break;
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the whole benchmark process.
            if (::send(fd, frame.data(), length + 13, MSG_NOSIGNAL) != ssize_t(length + 13)) break;
        }
        ::close(fd);
    }

    int fd_ = -1;
    int port_ = 0;
    std::thread acceptor_;  // runs for the life of the process
};

EchoServer& echoServer() {
    // Never deleted on purpose: acceptor_ is still joinable at exit, and destroying a joinable
    // std::thread calls std::terminate.
    static EchoServer* echo = new EchoServer;
    return *echo;
}

// --- the servers under test ------------------------------------------------------------------

struct Target {
    std::string dir;
    DevServer server;                                             // stops before the folder goes
    // Declared after the server and so destroyed before it: the clients go while their server
    // still runs.
    std::map<int, std::vector<std::unique_ptr<Player>>> players;  // by client count
    // Counts the session runs against this server, so that every run can make up account names its
    // database has not seen.
    int sessions = 0;
};

// Starts the server on the first call for each value of baseline and returns the same one
// afterwards, so all rounds and client counts share its process and database. The map owns the
// targets until exit. There is no locking; it is called before the client threads start.
Target* target(bool baseline) {
    static std::map<bool, std::unique_ptr<Target>> targets;
    auto& t = targets[baseline];
    if (t) return t.get();
    t = std::make_unique<Target>();
    t->dir = tova::bench::scratch().dir(baseline ? "load-baseline" : "load");
    tova::bench::startServer(t->server, t->dir + "db.sqlite", baseline);
    return t.get();
}

// Logged-in players with a character and the loading chain done, made once per client count.
std::vector<std::unique_ptr<Player>>& players(Target& t, int clients) {
    // Names carry the client count, as in "bench10x3" for the fourth of ten, so the lists for 1,
    // 10 and 50 clients never share an account. Later rounds find the list full and log nobody in.
    auto& list = t.players[clients];
    while (static_cast<int>(list.size()) < clients) {
        auto p = std::make_unique<Player>();
        const std::string n = std::to_string(clients) + "x" + std::to_string(list.size());
        std::string error = p->enter(t.server, "bench" + n, "测" + n);
        if (!error.empty()) {
            std::fprintf(stderr, "player %s: %s\n", n.c_str(), error.c_str());
            std::abort();
        }
        list.push_back(std::move(p));
    }
    return list;
}

// Each client thread fills a Sample of its own, so no lock is needed; measure() merges them after
// the join.
struct Sample {
    int64_t requests = 0;
    std::vector<double> ms;  // latency of each request
};

// Takes the element at index p * size, held to the last one: of 250 values, p = 0.99 gives 247.5,
// so index 247 in sorted order. nth_element reorders v without sorting it fully, which does no
// harm to a second call on the same values.
double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// Runs `client(i, sample, until)` on `clients` threads for the measured time and reports it.
template <class Client>
void measure(benchmark::State& state, int clients, Client client) {
    // Sized before any thread starts and never grown, so the references handed to the threads stay
    // valid.
    std::vector<Sample> samples(static_cast<size_t>(clients));
    std::atomic<bool> failed{false};
    Clock::time_point until;
    Clock::duration took{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // Written before the threads exist and only read by them, so it needs no synchronisation.
        until = start + kMeasured;
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] {
                // One failing client does not stop the others; they run to the deadline and the
                // whole run is then discarded.
                if (!client(i, samples[static_cast<size_t>(i)], until)) failed = true;
            });
        for (auto& th : threads) th.join();
        // The real span up to the last client's finish, so requests completed after the deadline
        // are divided by the time they took: 12,000 requests in 1.2 s make 10,000 rps. It keeps
        // the last iteration only while samples add up over all, hence Iterations(1) in the
        // registrations.
        took = Clock::now() - start;
    }
    if (failed) return state.SkipWithError("a request failed");
    Sample all;
    for (Sample& s : samples) {
        all.requests += s.requests;
        all.ms.insert(all.ms.end(), s.ms.begin(), s.ms.end());
    }
    state.counters["rps"] =
        static_cast<double>(all.requests) / std::chrono::duration<double>(took).count();
    state.counters["p50_ms"] = percentile(all.ms, 0.50);
    state.counters["p99_ms"] = percentile(all.ms, 0.99);
}

// One request, timed; the answer, or null when there was none.
Json::Value timedAnswer(Sample& s, GameClient& g, int32_t command, const Json::Value& body) {
    const Clock::time_point t0 = Clock::now();
    Json::Value a = g.request(command, body);
    s.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    ++s.requests;
    return a.isObject() ? a : Json::Value();
}

// Any JSON object counts as success, whatever result it reports. That lets the echo server's
// returned requests pass through the same check as real answers.
bool timed(Sample& s, GameClient& g, int32_t command, const Json::Value& body) {
    return !timedAnswer(s, g, command, body).isNull();
}

// The requests a logged-in player sends while the game loads and around the battle list.
std::vector<std::pair<int32_t, Json::Value>> loadingMix(int64_t id) {
    std::vector<std::pair<int32_t, Json::Value>> mix;
    for (int32_t command : {211, 214, 215, 220, 509}) {
        Json::Value body;
        body["plyid"] = Json::Int64(id);
        mix.emplace_back(command, body);
    }
    Json::Value beat;
    beat["6"] = 666;
    mix.emplace_back(666, beat);
    return mix;
}

// Logging in happens in players(), before measure() starts its clock, so only the mix is timed.
// Thread i uses player i alone and no connection is shared.
void runLoadingMix(benchmark::State& state, bool baseline) {
    const int clients = static_cast<int>(state.range(0));
    Target& t = *target(baseline);
    auto& list = players(t, clients);
    measure(state, clients, [&](int i, Sample& s, Clock::time_point until) {
        Player& p = *list[static_cast<size_t>(i)];
        const auto mix = loadingMix(p.id);
        // The deadline is checked between passes, never inside one, so unless a request fails each
        // client sends all six requests equally often.
        while (Clock::now() < until) {
            for (const auto& [command, body] : mix)
                if (!timed(s, p.game, command, body)) return false;
        }
        return true;
    });
}

// A whole visit: fast login of a new player, first link, announcement, character, the loading
// chain, one battle, a heartbeat, and away.
void runSessionMix(benchmark::State& state, bool baseline) {
    const int clients = static_cast<int>(state.range(0));
    Target& t = *target(baseline);
    // Makes names unique across runs: the eighth visit of client 4 in the third run with 10
    // clients is "s3x10x4x7". A repeated name would no longer be a new player.
    const int round = ++t.sessions;
    measure(state, clients, [&](int i, Sample& s, Clock::time_point until) {
        for (int n = 0; Clock::now() < until; ++n) {
            const std::string name = "s" + std::to_string(round) + "x" + std::to_string(clients) +
                                     "x" + std::to_string(i) + "x" + std::to_string(n);
            Json::Value creds;
            creds["username"] = name;
            creds["password"] = name;
            const Clock::time_point t0 = Clock::now();
            std::string reply = devtest::account(t.server.httpPort(), "fastlogin", creds);
            s.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++s.requests;
            Json::Value login;
            // A good reply is the character '1' followed by JSON, whose skey the game connection
            // needs for its first request.
            if (reply.empty() || reply[0] != '1' || !devtest::parse(reply.substr(1), login))
                return false;
            GameClient g;
            // Connecting is not a sample of its own, but its time falls inside the measured window
            // and so lowers the session mix's rps. The connection lasts for one visit.
            if (!g.connect(t.server.gamePort())) return false;
            Json::Value link;
            link["skey"] = login["skey"];
            Json::Value notice;
            notice["gonggaoid"] = 1;
            Json::Value role;
            role["nick"] = "会" + name;
            role["sex"] = 1;
            role["party"] = 2;
            role["icon"] = "xxx.png";
            role["desc"] = "desc";
            // The answer is kept, not just checked, because its playerId goes into the chain of
            // commands below.
            Json::Value linked = timedAnswer(s, g, 999, link);
            if (linked.isNull() || !timed(s, g, 218, notice) || !timed(s, g, 201, role))
                return false;
            for (int32_t command : {212, 217, 213, 214, 215, 211, 301, 219, 220, 304}) {
                Json::Value body;
                body["plyid"] = linked["playerId"];
                if (command == 217) body["commandId"] = 217;
                if (command == 219) body["loginTime"] = "x";
                if (!timed(s, g, command, body)) return false;
            }
            Json::Value result = devtest::stage(1, 1, 1, 1);
            result["win"] = 1;
            result["friendId"] = -1;
            result["isFriend"] = -1;
            Json::Value beat;
            beat["6"] = 666;
            // The last three of the 17 samples a full visit gives: one login, three requests to
            // get in, ten in the chain and these.
            if (!timed(s, g, 253, devtest::stage(1, 1, 1, 1)) || !timed(s, g, 256, result) ||
                !timed(s, g, 666, beat))
                return false;
        }
        return true;
    });
}

void BM_LoadingMix(benchmark::State& state) {
    runLoadingMix(state, false);
}
void BM_SessionMix(benchmark::State& state) {
    runSessionMix(state, false);
}
void BM_LoadingMixBaseline(benchmark::State& state) {
    runLoadingMix(state, true);
}
void BM_SessionMixBaseline(benchmark::State& state) {
    runSessionMix(state, true);
}

// The same clients against the echo server, with the loading mix's frames.
void BM_Echo(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    // The first call starts the echo server. Connections are opened afresh for each run, before
    // the clock starts.
    const int port = echoServer().port();
    std::vector<std::unique_ptr<GameClient>> conns;
    for (int i = 0; i < clients; ++i) {
        conns.push_back(std::make_unique<GameClient>());
        if (!conns.back()->connect(port)) return state.SkipWithError("cannot reach the echo");
    }
    measure(state, clients, [&](int i, Sample& s, Clock::time_point until) {
        GameClient& g = *conns[static_cast<size_t>(i)];
        // The ids are made up, one per client; the echo server never looks inside a body.
        const auto mix = loadingMix(1000 + i);
        while (Clock::now() < until) {
            for (const auto& [command, body] : mix)
                if (!timed(s, g, command, body)) return false;
        }
        return true;
    });
}

}  // namespace

// One iteration is already a whole timed run, so more would only repeat it. Real time is asked for
// because the work happens on other threads than the benchmark's own.
BENCHMARK(BM_LoadingMix)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SessionMix)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->UseRealTime();
// Registered in every case, but run only when main() names it in a ratio.
BENCHMARK(BM_LoadingMixBaseline)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SessionMixBaseline)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Echo)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    // Comes before any socket is opened. The echo server lives in this process, so each of its
    // connections takes two descriptors here, 100 for 50 clients.
    tova::bench::raiseDescriptorLimit();
    std::vector<tova::bench::Ratio> ratios;
    const bool baseline = std::getenv("TOVA_BASELINE_DEVSERVER") != nullptr;
    // The order of the entries is also the order of running within a round: for one client the
    // loading mix, the echo, the session mix, then the two baselines if asked for. The echo runs
    // once per round however many ratios name it.
    for (int n : kClients) {
        const std::string c = std::to_string(n);
        const std::string echo = "BM_Echo/" + c;
        const char* goal50 = n == 50 ? "(goal >= 0.25)" : "";
        ratios.push_back({"loading mix, " + c + " clients, requests/s server / echo",
                          "BM_LoadingMix/" + c, echo, "rps", goal50});
        ratios.push_back(
            {"loading mix, " + c + " clients, p50 ms", "BM_LoadingMix/" + c, "", "p50_ms", ""});
        ratios.push_back({"loading mix, " + c + " clients, p99 ms", "BM_LoadingMix/" + c, "",
                          "p99_ms", ""});
        ratios.push_back({"loading mix, " + c + " clients, p99 server / echo",
                          "BM_LoadingMix/" + c, echo, "p99_ms", n == 50 ? "(goal <= 5)" : ""});
        // The echo answers the loading mix's frames, not a session's, so this ratio also carries
        // the cost of logins and new connections.
        ratios.push_back({"session mix, " + c + " clients, requests/s server / echo",
                          "BM_SessionMix/" + c, echo, "rps", ""});
        ratios.push_back(
            {"session mix, " + c + " clients, p50 ms", "BM_SessionMix/" + c, "", "p50_ms", ""});
        ratios.push_back(
            {"session mix, " + c + " clients, p99 ms", "BM_SessionMix/" + c, "", "p99_ms", ""});
        // Both sides are rates here, so a value above 1 means the server under test outpaces the
        // baseline.
        if (baseline) {
            ratios.push_back({"loading mix, " + c + " clients, requests/s server / baseline",
                              "BM_LoadingMix/" + c, "BM_LoadingMixBaseline/" + c, "rps",
                              "(goal >= 1)"});
            ratios.push_back({"session mix, " + c + " clients, requests/s server / baseline",
                              "BM_SessionMix/" + c, "BM_SessionMixBaseline/" + c, "rps",
                              "(goal >= 1)"});
            for (const char* mix : {"LoadingMix", "SessionMix"})
                for (const char* at : {"p50_ms", "p99_ms"})
                    ratios.push_back(
                        {std::string(mix) + ", " + c + " clients, " + at + ", baseline",
                         "BM_" + std::string(mix) + "Baseline/" + c, "", at, ""});
        }
    }
    return tova::bench::runRatios(argc, argv, ratios);
}
