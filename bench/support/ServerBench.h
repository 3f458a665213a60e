#pragma once

// What the server benchmarks share: a scratch folder for their databases, removed when the
// process ends, and the servers they measure.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/DevServer.h"

namespace tova::bench {

class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/tova-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir_ = std::string(pattern) + "/";
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // A fresh folder inside it.
    std::string dir(const std::string& name) {
        const std::string d = dir_ + name + "-" + std::to_string(++count_) + "/";
        std::filesystem::create_directories(d);
        return d;
    }

private:
    std::string dir_;
    int count_ = 0;
};

// Every connection of a load costs a descriptor: the soft limit goes up to the hard one.
inline void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The process's one scratch folder.
inline Scratch& scratch() {
    static Scratch s;
    return s;
}

// Starts the server of this build on `db`, or with `baseline` the build that
// TOVA_BASELINE_DEVSERVER names (an older one, built side by side); both hash passwords with their
// default rounds, as a player meets them. Aborts when it does not start: no figure without it.
inline void startServer(devtest::DevServer& server, const std::string& db, bool baseline) {
    if (baseline) server.useBinary(std::getenv("TOVA_BASELINE_DEVSERVER"));
    const std::vector<std::string> rounds = {"--hash-rounds", "100000"};
    if (!server.start(db, baseline ? std::vector<std::string>{} : rounds)) {
        std::fprintf(stderr, "the server did not start: %s\n", server.log().c_str());
        std::abort();
    }
}

}  // namespace tova::bench
