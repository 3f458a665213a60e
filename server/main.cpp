// tova-devserver: the account service over HTTP and one game server over TCP, on loopback, with
// the players' state in SQLite. See server/README.md.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "Account.h"
#include "Content.h"
#include "Db.h"
#include "Game.h"
#include "GameServer.h"
#include "Http.h"
#include "Net.h"
#include "Package.h"
#include "Util.h"

using namespace devserver;

namespace {

struct Options {
    std::string host = "127.0.0.1";
    int httpPort = 18080;
    int gamePort = 18081;
    std::string db = "tova-devserver.sqlite";
    std::string content = TOVA_DEVSERVER_CONTENT_DIR;
    std::string updateDir;
    int64_t timeOffset = 0;
};

void usage() {
    std::cerr << "usage: tova-devserver [--host ADDR] [--http-port P] [--game-port Q] [--db FILE]\n"
                 "                      [--content DIR] [--update-dir DIR] [--time-offset S]\n"
                 "  --host        IPv4 address to serve on (127.0.0.1)\n"
                 "  --http-port   account service and resource update port, 0 = any free (18080)\n"
                 "  --game-port   game server port, 0 = any free (18081)\n"
                 "  --db          SQLite database file, created when missing "
                 "(tova-devserver.sqlite)\n"
                 "  --content     folder with the plain content tables (the repository's "
                 "content/)\n"
                 "  --update-dir  folder offered as the resource update (none)\n"
                 "  --time-offset seconds added to the clock (0)\n";
}

bool number(const char* text, int64_t lo, int64_t hi, int64_t& out) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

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
            o.timeOffset = n;
        } else {
            std::cerr << "tova-devserver: bad option " << arg << " " << value << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return 2;
    }
    setTimeOffset(opt.timeOffset);

    // Signals are taken by sigwait below only; every thread started from here on blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Content content;
    std::string error;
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
    try {
        Db db(opt.db);
        db.createSchema();
        game.storeDiamondPackages(db);
    } catch (const DbError& e) {
        std::cerr << "tova-devserver: database: " << e.what() << "\n";
        return 1;
    }

    // Both ports are bound before anything is served: the login answer names them.
    Listener gameListener, httpListener;
    if (!gameListener.bind(opt.host, opt.gamePort, error) ||
        !httpListener.bind(opt.host, opt.httpPort, error)) {
        std::cerr << "tova-devserver: " << error << "\n";
        return 1;
    }
    std::string advertised = opt.host == "0.0.0.0" ? "127.0.0.1" : opt.host;
    Accounts accounts(content, game, advertised, httpListener.port(), gameListener.port());
    HttpService http(accounts, opt.db, update.get());
    GameService gameService(game, opt.db);
    gameListener.run([&](int fd, const std::string& peer) { gameService.serve(fd, peer); });
    httpListener.run([&](int fd, const std::string& peer) { http.serve(fd, peer); });

    std::printf("http=%d game=%d\n", httpListener.port(), gameListener.port());
    std::fflush(stdout);
    logLine("serving on " + opt.host + ", database " + opt.db + ", content " + opt.content +
            (update ? ", update version " + update->version : ""));

    int sig = 0;
    sigwait(&stopSignals, &sig);
    logLine(std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
    httpListener.stop();
    gameListener.stop();
    logLine("stopped");
    return 0;
}
