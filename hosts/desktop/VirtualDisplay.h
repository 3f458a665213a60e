#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace desktop {

// An X server of our own without a screen (Xvfb), for the window's tests and the idle benchmark
// on machines without a display. It takes the first free display number and stops with the
// object.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts Xvfb with one screen of `width` × `height` pixels; false (with the reason) when it
    // is not installed or does not come up within a few seconds.
    bool start(int width, int height, std::string* error);
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    void stop();

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A program started with extra environment variables, ended (by its pid) with the object.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // `args[0]` is the program's path; `env` holds "NAME=value" entries set on top of ours.
    // Standard output and error go to `logPath` when given.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& logPath, std::string* error);
    pid_t pid() const { return pid_; }
    bool running();
    // Asks it to end (SIGTERM), then waits up to `seconds` before killing it; its exit status.
    int stop(double seconds = 5);
    // Waits up to `seconds` for it to end by itself; -1 when it is still running.
    int wait(double seconds);
    // CPU time (user and system) it has used so far, from /proc; negative when unknown.
    double cpuSeconds() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace desktop
