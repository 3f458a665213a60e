// tova-devserver: the account service over HTTP and one game server over TCP, on loopback, with
// the players' state in SQLite. See server/README.md.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Account.h"
#include "Admin.h"
#include "Content.h"
#include "Crypto.h"
#include "Db.h"
#include "Game.h"
#include "GameServer.h"
#include "Http.h"
#include "Net.h"
#include "Package.h"
#include "Util.h"
#include "Workers.h"

using namespace devserver;

namespace {

// Settings of one run. parse() overwrites a member only when its option is given, so these values
// are the defaults; usage() repeats them as typed text, and a changed default has to be changed
// there too.
struct Options {
    std::string host = "127.0.0.1";
    int httpPort = 18080;
    int gamePort = 18081;
    std::string db = "tova-devserver.sqlite";
    std::string content = TOVA_DEVSERVER_CONTENT_DIR;
    std::string updateDir;
    int64_t timeOffset = 0;
    int hashRounds = kDefaultHashRounds;
    // hardware_concurrency() may return 0 when the count is unknown, which the clamp turns into 2;
    // 6 cores give 6 and 64 give 16. Main starts two pools of this size, so 16 means up to 32
    // threads.
    int workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 16u));
    int maxConnections = 1024;
    int firstLinkSeconds = 30;
    int heartbeatSeconds = 15;
    int creationSeconds = 600;
    int requestSeconds = 10;
};

// The threads that run the event loop, the main thread among them.
constexpr int kNetworkThreads = 2;

void usage() {
    std::cerr << "usage: tova-devserver [--host ADDR] [--http-port P] [--game-port Q] [--db FILE]\n"
                 "                      [--content DIR] [--update-dir DIR] [--time-offset S]\n"
                 "                      [--hash-rounds N] [--workers N] [--max-connections N]\n"
                 "                      [--first-link-seconds S] [--heartbeat-seconds S]\n"
                 "                      [--creation-seconds S] [--request-seconds S]\n"
                 "  --host        IPv4 address to serve on (127.0.0.1)\n"
                 "  --http-port   account service and resource update port, 0 = any free (18080)\n"
                 "  --game-port   game server port, 0 = any free (18081)\n"
                 "  --db          SQLite database file, created when missing "
                 "(tova-devserver.sqlite)\n"
                 "  --content     folder with the plain content tables (the repository's "
                 "content/)\n"
                 "  --update-dir  folder offered as the resource update (none)\n"
                 "  --time-offset seconds added to the clock (0)\n"
                 "  --hash-rounds PBKDF2 rounds of new password hashes (100000)\n"
                 "  --workers     threads (and database connections) for the game requests' "
                 "database work, and as many for the account service's (2..16 by the cores)\n"
                 "  --max-connections  connections kept open on each port (1024)\n"
                 "  --first-link-seconds  time a game connection has for its first link (30)\n"
                 "  --heartbeat-seconds   the client's heartbeat period; a linked connection "
                 "silent for three is closed (15)\n"
                 "  --creation-seconds    the silence allowed to a linked connection whose "
                 "character is not made yet (600)\n"
                 "  --request-seconds     time an HTTP request has to arrive whole (10)\n";
}

// Takes `text` only when the whole of it is a decimal number within [lo, hi]; otherwise `out`
// stays untouched. "80x" fails because `end` stops at the x, an empty text by the first test.
// strtoll pins a number too big for it to the largest long long, which is above the `hi` of every
// caller here.
bool number(const char* text, int64_t lo, int64_t hi, int64_t& out) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Reads the arguments as pairs of name and value, so a last name without a value is an error
// before the name is even looked at. A value may begin with a dash (--time-offset -86400), and of
// a repeated option the last one counts.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::cerr << "tova-devserver: " << arg << " needs a value\n";
            return false;
        }
        const char* value = argv[++i];
        int64_t n = 0;
        if (arg == "--host") {
            o.host = value;
        } else if (arg == "--http-port" && number(value, 0, 65535, n)) {
            o.httpPort = static_cast<int>(n);
        } else if (arg == "--game-port" && number(value, 0, 65535, n)) {
            o.gamePort = static_cast<int>(n);
        } else if (arg == "--db") {
            o.db = value;
        } else if (arg == "--content") {
            o.content = value;
        } else if (arg == "--update-dir") {
            o.updateDir = value;
        } else if (arg == "--time-offset" &&
                   number(value, -100LL * 365 * 86400, 100LL * 365 * 86400, n)) {
            // The bound is 100 * 365 * 86400 = 3153600000 seconds either way, more than a 32-bit
            // int holds, so this number stays an int64_t; the others fit an int by their ranges.
            o.timeOffset = n;
        } else if (arg == "--hash-rounds" && number(value, 1, 100000000, n)) {
            o.hashRounds = static_cast<int>(n);
        } else if (arg == "--workers" && number(value, 1, 64, n)) {
            o.workers = static_cast<int>(n);
        } else if (arg == "--max-connections" && number(value, 1, 1000000, n)) {
            o.maxConnections = static_cast<int>(n);
        } else if (arg == "--first-link-seconds" && number(value, 1, 86400, n)) {
            o.firstLinkSeconds = static_cast<int>(n);
        } else if (arg == "--heartbeat-seconds" && number(value, 1, 86400, n)) {
            o.heartbeatSeconds = static_cast<int>(n);
        } else if (arg == "--creation-seconds" && number(value, 1, 86400, n)) {
            o.creationSeconds = static_cast<int>(n);
        } else if (arg == "--request-seconds" && number(value, 1, 86400, n)) {
            o.requestSeconds = static_cast<int>(n);
        } else {
            // A known option with a bad number ends up here too, since number() is part of its
            // condition: --http-port 70000 matches no branch.
            std::cerr << "tova-devserver: bad option " << arg << " " << value << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

// Every connection takes a descriptor: the soft limit goes up to the hard one.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Either hands over to the admin command or runs the server: settings, content, database, ports,
// services, then the event loop until a shutdown. The server returns 2 for a bad command line, 1
// when a setup step fails, 3 when the database file was lost and 0 after an ordinary stop.
int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "admin")
        return runAdmin(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return 2;
    }
    setTimeOffset(opt.timeOffset);
    setHashRounds(opt.hashRounds);
    raiseDescriptorLimit();
    // Writing to a socket the peer has closed can raise SIGPIPE, which by default ends the
    // process; ignored, the write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);

    Content content;
    std::string error;
    // Content is loaded before the database is opened, so a wrong folder ends the start without a
    // database file being created.
    if (!content.load(opt.content, error)) {
        std::cerr << "tova-devserver: content: " << error << "\n";
        return 1;
    }
    std::unique_ptr<UpdatePackage> update;
    if (!opt.updateDir.empty()) {
        update = std::make_unique<UpdatePackage>();
        if (!buildUpdatePackage(opt.updateDir, *update, error)) {
            std::cerr << "tova-devserver: update: " << error << "\n";
            return 1;
        }
    }
    Game game(content);
    // Declared before the workers, which keep a reference to it: locals are destroyed in reverse
    // order, so it outlives them.
    DbFile dbFile;
    asio::io_context io(kNetworkThreads);
    // The account service has workers of its own: a burst of logins, each a slow password
    // hash, never keeps the players' game requests waiting.
    std::unique_ptr<Workers> workers, accountWorkers;
    // `db` lives only for this block and prepares the schema before the workers open their
    // connections. remember() comes after the opening because that is what creates a missing file.
    try {
        Db db(opt.db);
        db.createSchema();
        game.storeDiamondPackages(db);
        if (!dbFile.remember(opt.db)) throw DbError("cannot find " + opt.db + " after opening it");
        workers = std::make_unique<Workers>(dbFile, static_cast<size_t>(opt.workers));
        accountWorkers = std::make_unique<Workers>(dbFile, static_cast<size_t>(opt.workers));
    } catch (const DbError& e) {
        std::cerr << "tova-devserver: database: " << e.what() << "\n";
        return 1;
    }

    // Both ports are bound before anything is served: the login answer names them.
    const size_t limit = static_cast<size_t>(opt.maxConnections);
    Listener gameListener(io, "game", limit), httpListener(io, "http", limit);
    if (!gameListener.bind(opt.host, opt.gamePort, error) ||
        !httpListener.bind(opt.host, opt.httpPort, error)) {
        std::cerr << "tova-devserver: " << error << "\n";
        return 1;
    }
    std::string advertised = opt.host == "0.0.0.0" ? "127.0.0.1" : opt.host;
    // port() is asked only after bind(): with --game-port 0 the system picks the port, and clients
    // must be told the picked one.
    Accounts accounts(content, game, advertised, httpListener.port(), gameListener.port());
    HttpService http(accounts, *accountWorkers, update.get(),
                     {std::chrono::seconds(opt.requestSeconds), std::chrono::seconds(30)});
    GameService gameService(
        game, *workers,
        {std::chrono::seconds(opt.firstLinkSeconds), std::chrono::seconds(opt.heartbeatSeconds),
         std::chrono::seconds(30), std::chrono::seconds(opt.creationSeconds)});

    int exitCode = 0;
    asio::signal_set signals(io, SIGINT, SIGTERM);
    asio::steady_timer fileCheck(io);
    // The connections close on their strands; the loop ends once nothing is left pending.
    auto shutdown = [&] {
        // The signal wait and the timer are pending work: left uncancelled, they would keep
        // io.run() from returning.
        signals.cancel();
        fileCheck.cancel();
        httpListener.stop();
        gameListener.stop();
    };
    signals.async_wait([&](const boost::system::error_code& ec, int sig) {
        if (ec) return;
        logLine(std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
        shutdown();
    });
    // A deleted or replaced database fails loudly: every write from now on would be lost.
    std::atomic<bool> lost{false};
    // Both pools and the timer below may report the loss, from different threads; only the first
    // call gets past the exchange. The stop is posted so that it runs on a network thread, outside
    // the database work that noticed the loss.
    auto fileLost = [&] {
        if (lost.exchange(true)) return;
        asio::post(io, [&] {
            exitCode = 3;
            shutdown();
        });
    };
    // The handlers are stored without a lock, so they are set before the listeners start and a
    // first job can be posted.
    workers->onFileLost(fileLost);  // the workers log it
    accountWorkers->onFileLost(fileLost);
    // Looks at the file once a second, so a loss is noticed even while nobody writes. It is a
    // std::function because the lambda calls itself by name. Each wait starts only after the one
    // before has passed; a cancelled wait or a lost file ends the chain.
    std::function<void()> checkFile = [&] {
        fileCheck.expires_after(std::chrono::seconds(1));
        fileCheck.async_wait([&](const boost::system::error_code& ec) {
            if (ec) return;
            if (!dbFile.unchanged()) {
                logLine("database file " + opt.db +
                        " was deleted or replaced while serving; stopping");
                return fileLost();
            }
            checkFile();
        });
    };
    checkFile();

    gameListener.run([&](tcp::socket s, std::string peer) {
        return gameService.connection(std::move(s), std::move(peer));
    });
    httpListener.run([&](tcp::socket s, std::string peer) {
        return http.connection(std::move(s), std::move(peer));
    });

    // Flushed at once, since output into a pipe is buffered: a script that asked for port 0 can
    // read the chosen ports here.
    std::printf("http=%d game=%d\n", httpListener.port(), gameListener.port());
    std::fflush(stdout);
    logLine("serving on " + opt.host + ", database " + opt.db + ", content " + opt.content +
            (update ? ", update version " + update->version : "") + ", " +
            std::to_string(workers->threads()) + " game and " +
            std::to_string(accountWorkers->threads()) + " account workers");
    for (const Workers* w : {workers.get(), accountWorkers.get()}) {
        if (w->problem().empty()) continue;
        logLine(std::string(w == workers.get() ? "game" : "account") + " workers: " + w->problem() +
                (w->threads() ? "" : "; the database work runs on the network threads"));
    }

    // The main thread is one of the network threads: without any other, it still serves.
    std::vector<std::thread> threads;
    for (int i = 1; i < kNetworkThreads; ++i) {
        try {
            threads.emplace_back([&] { io.run(); });
        } catch (const std::system_error& e) {
            logLine(std::string("network: cannot start a thread: ") + e.what());
        }
    }
    io.run();
    // The network threads end first, so they post no more jobs when the pools stop. Both stops
    // must come before main returns: the lost-file handlers refer to locals that are destroyed
    // before the pools are.
    for (std::thread& t : threads) t.join();
    workers->stop();
    accountWorkers->stop();
    logLine(exitCode ? "stopped: the database is gone" : "stopped");
    flushLog();
    return exitCode;
}
