#pragma once

#include <functional>
#include <string>

namespace engine {

// The engine's log: one line per call, to standard output (the platform's log in the Android
// build) unless a sink is installed (tests capture the lines, the headless player may silence
// them).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(const std::string& line)>;
// Installs a sink and returns the previous one; an empty sink restores standard output.
LogSink setLogSink(LogSink sink);

}  // namespace engine
