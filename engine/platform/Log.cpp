#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/Value.h"

#if TOVA_ANDROID
#include <android/log.h>
#endif

namespace engine {

namespace {
std::mutex g_logMutex;  // the socket threads log too
LogSink g_sink;
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = formatString(format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_sink) {
        g_sink(line);
    } else {
#if TOVA_ANDROID
        // An app has no standard output worth the name: the lines go to the platform's log.
        __android_log_print(ANDROID_LOG_INFO, "tova", "%s", line.c_str());
#else
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
#endif
    }
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    LogSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

}  // namespace engine
