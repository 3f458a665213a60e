#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace tova::test {

// Collects the engine's log lines for the life of the object (the network threads log too).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // How many lines contain `part`.
    int count(const std::string& part) const;

private:
    engine::LogSink previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace tova::test
