/*
 * Starts and ends child processes: an Xvfb server that reports its display number through a pipe,
 * and other programs with added environment variables and an optional log file. Both build an
 * ExecPlan before fork(), so the child only redirects its output and executes. A pid above 0
 * stands for a child that has not been reaped yet, and both start() methods first stop the
 * previous one. The number read from the pipe becomes the display's name, which clients get as
 * DISPLAY.
 */
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace desktop {

namespace {

extern "C" char** environ;

// What exec needs, built before the fork: the child of a threaded process may not allocate.
struct ExecPlan {
    std::vector<std::string> env;
    std::vector<char*> argv, envp;

    // Entries in `extra` replace inherited ones of the same name: with DISPLAY=:0 inherited and
    // DISPLAY=:5 in `extra`, only :5 is passed on. argv points into the strings of `args`, which
    // must therefore outlive the plan.
    ExecPlan(const std::vector<std::string>& args, const std::vector<std::string>& extra) {
        for (char** e = environ; e && *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& mine : extra)
                replaced = replaced || mine.substr(0, mine.find('=')) == name;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), extra.begin(), extra.end());
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // Pointers are taken once `env` is complete, because a later push_back could move the
        // strings.
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
};

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void execChild(const ExecPlan& plan, int outFd) {
    // A negative descriptor leaves the inherited output. The copies made by dup2 lack the
    // close-on-exec flag, so they survive the exec while `outFd` itself does not.
    if (outFd >= 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(outFd, STDERR_FILENO);
    }
    execvpe(plan.argv[0], plan.argv.data(), plan.envp.data());
    // Reached only when exec fails; 127 is the shell's code for a command not found. _exit skips
    // the exit handlers and buffered output copied from the parent.
    _exit(127);
}

}  // namespace

VirtualDisplay::~VirtualDisplay() {
    stop();
}

bool VirtualDisplay::start(int width, int height, std::string* error) {
    stop();
    int fds[2];
    // A plain pipe, without close-on-exec: Xvfb must inherit the write end, whose number it gets
    // after -displayfd.
    if (pipe(fds) != 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                           "-screen",   "0",          screen,
                                           "-nolisten", "tcp",        "-noreset"};
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const ExecPlan plan(args, {});
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        execChild(plan, quiet);
    }
    // With the parent's copy closed, the read below sees end of file as soon as Xvfb dies, rather
    // than waiting out the 15 seconds.
    close(fds[1]);
    if (quiet >= 0) close(quiet);
    if (pid_ < 0) {
        close(fds[0]);
        if (error) *error = std::strerror(errno);
        return false;
    }
    // Xvfb writes the display number it took once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The number may arrive in pieces, so only the newline completes it. The short poll lets the
    // deadline be checked while nothing arrives.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, size_t(got));
    }
    close(fds[0]);
    const size_t end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        stop();
        if (error) *error = "Xvfb did not start (is the xvfb package installed?)";
        return false;
    }
    name_ = ":" + number.substr(0, end);
    return true;
}

void VirtualDisplay::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    name_.clear();
}

bool ChildProcess::start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& logPath, std::string* error) {
    stop();
    if (args.empty()) {
        if (error) *error = "no program";
        return false;
    }
    int out = -1;
    if (!logPath.empty()) {
        out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) {
            if (error) *error = logPath + ": " + std::strerror(errno);
            return false;
        }
    }
    const ExecPlan plan(args, env);
    pid_ = fork();
    if (pid_ == 0) execChild(plan, out);
    if (out >= 0) close(out);
    if (pid_ < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    status_ = -1;
    return true;
}

bool ChildProcess::running() {
    // The pid check tells a live child from one that never started, for which wait() also returns
    // -1.
    return wait(0) == -1 && pid_ > 0;
}

int ChildProcess::wait(double seconds) {
    if (pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Once reaped, the pid may be given to another process, so it must not be signalled
            // again.
            pid_ = -1;
            // A child ended by SIGTERM (15) reports 143, as in a shell.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        // Checked after waitpid, so wait(0) still polls once.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int ChildProcess::stop(double seconds) {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    if (wait(seconds) == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        wait(5);
    }
    return status_;
}

double ChildProcess::cpuSeconds() const {
    if (pid_ <= 0) return -1;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // The command name may hold spaces; the fields after its closing parenthesis are fixed.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    // Skips the parenthesis and the space, so the first field read is number 3, the state; 14 and
    // 15 are user and system time in clock ticks. At 100 ticks a second, 250 and 50 make 3
    // seconds.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) system = std::strtoull(field.c_str(), nullptr, 10);
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? double(user + system) / double(ticks) : -1;
}

}  // namespace desktop
