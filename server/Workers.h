#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Db.h"

namespace devserver {

// The threads that do the database work of requests, each with its own connection kept for the
// life of the server, so a slow query or a slow password hash never stalls the network threads.
// Jobs run in the order they were queued; every connection has at most one job queued at a time,
// so the queue is bounded by the number of connections.
class Workers {
public:
    // The database part of a request; it sends its answer on itself, and catches what it throws.
    using Job = std::function<void(Db&)>;

    // Opens `threads` connections to `file` and starts a thread for each (throws DbError when the
    // database cannot be opened). A thread that cannot be started is noted in problem(); with
    // none at all the jobs run on the caller's thread on a connection of its own, so the server
    // keeps serving.
    Workers(const DbFile& file, size_t threads);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Queues `job`. It runs only while the database file is in place.
    void post(Job job);
    // A job calls this after its database work and before its answer leaves: false once the
    // database file was found deleted or replaced (`onFileLost` has run, once), and the job then
    // sends nothing. The file itself is looked at before each writing transaction commits (a
    // write into a file nobody will read again is never acknowledged), not for every request:
    // a request that only read answers from what it read.
    bool fileStillThere() const { return !lost_.load(std::memory_order_acquire); }
    // True when a job may keep its worker a moment longer (waiting for the same client's next
    // request) without keeping anyone else waiting.
    bool idle() const { return !threads_.empty() && queued_.load(std::memory_order_relaxed) == 0; }
    // Set before the first post: what happens when the database file is found gone.
    void onFileLost(std::function<void()> handler) { onFileLost_ = std::move(handler); }
    // Finishes the jobs that are running, drops the queued ones and joins the threads.
    void stop();
    size_t threads() const { return threads_.size(); }
    // Why fewer threads run than were asked for (empty when all run).
    const std::string& problem() const { return problem_; }

private:
    void loop(Db& db);
    void run(Db& db, Job& job);
    bool checkFile();
    void fileLost();

    const DbFile& file_;
    std::vector<std::unique_ptr<Db>> connections_;
    std::vector<std::thread> threads_;
    std::string problem_;
    std::mutex inlineMutex_;  // the caller-thread fallback: one job at a time on its connection
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::atomic<size_t> queued_{0};  // queue_.size(), for looking without the lock
    std::atomic<bool> stopping_{false};
    std::function<void()> onFileLost_;
    std::once_flag lostOnce_;
    std::atomic<bool> lost_{false};
};

}  // namespace devserver
