#include "Util.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

namespace devserver {

namespace {
std::atomic<int64_t> gTimeOffset{0};
thread_local int64_t tPlayerOffset = 0;
}  // namespace

namespace {

// The log's lines gather in memory and leave in one write by a thread of their own, at most
// kLogPeriod after the first of them and at exit: a request costs no system call for its line,
// and lines never interleave or wait for the disk or the pipe.
constexpr std::chrono::milliseconds kLogPeriod{200};

class LogBuffer {
public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable() && !stopped_) {
            try {
                thread_ = std::thread([this] { loop(); });
                std::atexit([] { instance().stop(); });
            } catch (const std::system_error&) {
                stopped_ = true;  // no thread to spare (a process limit): each line at once
            }
        }
        text_ += line;
        if (stopped_) {
            writeAll(text_);
            text_.clear();
        } else {
            wake_.notify_one();
        }
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        writeAll(text_);
        text_.clear();
    }

    static LogBuffer& instance() {
        static LogBuffer* buffer = new LogBuffer();  // lives on past the statics' destructors
        return *buffer;
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopped_) {
            wake_.wait(lock, [this] { return stopped_ || !text_.empty(); });
            wake_.wait_for(lock, kLogPeriod, [this] { return stopped_; });
            std::string out;
            out.swap(text_);
            lock.unlock();
            writeAll(out);
            lock.lock();
        }
    }

    // Only the thread writes while it runs (and stop() after it): the lines keep their order.
    static void writeAll(const std::string& text) {
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t n = ::write(STDOUT_FILENO, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // nowhere to log to: the server goes on serving
            p += n;
            left -= static_cast<size_t>(n);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string text_;
    std::thread thread_;
    bool stopped_ = false;
};

}  // namespace

void logLine(const std::string& line) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &tm);
    LogBuffer::instance().add(stamp + line + "\n");
}

void flushLog() {
    LogBuffer::instance().stop();
}

std::string printable(const std::string& text) {
    std::string out = text.substr(0, 80);
    for (char& c : out) {
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return out;
}

int64_t now() {
    return static_cast<int64_t>(std::time(nullptr)) + gTimeOffset.load() + tPlayerOffset;
}

PlayerClock::PlayerClock(int64_t offsetSeconds) : previous_(tPlayerOffset) {
    tPlayerOffset = offsetSeconds;
}

PlayerClock::~PlayerClock() {
    tPlayerOffset = previous_;
}

void setTimeOffset(int64_t seconds) {
    gTimeOffset.store(seconds);
}

int64_t dayOf(int64_t t) {
    // Rounds down for times before 1970 as well: -1 gives (-1 - 86399) / 86400 = -1, where plain
    // division would give 0, the same day as time 0.
    return t >= 0 ? t / 86400 : (t - 86399) / 86400;
}

int64_t randomBetween(int64_t lo, int64_t hi) {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    // An empty or reversed range gives `lo`; the distribution requires lo <= hi.
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int64_t>(lo, hi)(engine);
}

bool parseIntList(const std::string& text, std::vector<int64_t>& out) {
    out.clear();
    if (text.empty()) return true;
    size_t i = 0;
    while (true) {
        bool negative = false;
        if (i < text.size() && text[i] == '-') {
            negative = true;
            ++i;
        }
        size_t digits = 0;
        int64_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Twelve digits reach at most 999,999,999,999, so the sum below cannot overflow.
            // Leading zeros count as digits.
            if (digits >= 12) return false;  // far beyond any id or count
            value = value * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        // Each pass needs a number, so "", "-" or nothing after a comma fails here: "1,,2" and
        // "1," are both refused.
        if (digits == 0) return false;
        out.push_back(negative ? -value : value);
        if (i == text.size()) return true;
        if (text[i] != ',') return false;
        ++i;
    }
}

std::string joinInts(const std::vector<int64_t>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

// A reader and a writer cost a dozen look-ups of their settings to make, more than a small
// request's parse: each thread keeps one of each (both are reset by every use).
bool parseJsonObject(const std::string& text, Json::Value& out) {
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        // Deeper nesting makes the reader throw, which the catch below turns into false; this
        // bounds the recursion on hostile input.
        builder["stackLimit"] = 64;
        builder["failIfExtra"] = true;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &out, &errors)) return false;
    } catch (const std::exception&) {
        return false;
    }
    // Valid JSON of another kind, such as "[1]" or "3", is refused too.
    return out.isObject();
}

std::string writeJson(const Json::Value& value) {
    thread_local const std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    thread_local std::ostringstream out;
    // str() empties the text left from the previous call and clear() resets the stream's error
    // flags.
    out.str(std::string());
    out.clear();
    writer->write(value, &out);
    return out.str();
}

bool jsonInt(const Json::Value& obj, const char* key, int64_t& out) {
    // A missing key yields a null value, which fails the type test. `obj` itself must be an
    // object, as parseJsonObject() ensures.
    const Json::Value& v = obj[key];
    if (!v.isInt64()) return false;
    out = v.asInt64();
    // Only the 32-bit range passes although `out` is wider: 2147483648 is stored but returns
    // false.
    return out >= INT32_MIN && out <= INT32_MAX;
}

bool jsonText(const Json::Value& obj, const char* key, std::string& out) {
    const Json::Value& v = obj[key];
    if (!v.isString()) return false;
    out = v.asString();
    return true;
}

}  // namespace devserver
