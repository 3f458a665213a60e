#pragma once

// A scratch folder for a benchmark's files (databases, logs), removed when the process ends.

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace tova::bench
