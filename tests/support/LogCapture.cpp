/*
 * Swaps the engine's log sink for one that appends each line to a vector under a mutex. The
 * destructor hands back what setLogSink returned, so nested captures must end in reverse order.
 */
#include "support/LogCapture.h"

namespace tova::test {

LogCapture::LogCapture() {
    previous_ = engine::setLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    });
}

LogCapture::~LogCapture() {
    engine::setLogSink(previous_);
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

int LogCapture::count(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.find(part) != std::string::npos;
    return n;
}

}  // namespace tova::test
