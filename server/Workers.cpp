/*
 * Runs database jobs on a pool of threads, each bound to one connection. post() queues a job under
 * the mutex, loop() takes it off the front, and run() executes it unless the database file is
 * known to be lost. checkFile() is hooked into the commits of every connection and, on a lost
 * file, sets the flag that run() tests. stop() ends the loops.
 */
#include "Workers.h"

#include <system_error>

#include "Util.h"

namespace devserver {

Workers::Workers(const DbFile& file, size_t threads) : file_(file) {
    // All connections open before the first thread starts: an open that throws then leaves no
    // running thread, whose destruction unjoined would end the process.
    for (size_t i = 0; i < threads; ++i) {
        connections_.push_back(std::make_unique<Db>(file.path()));
        connections_.back()->checkBeforeCommits([this] { return checkFile(); });
    }
    for (size_t i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this, db = connections_[i].get()] { loop(*db); });
        } catch (const std::system_error& e) {
            problem_ = "could start only " + std::to_string(i) + " of " + std::to_string(threads) +
                       " threads: " + e.what();
            break;
        }
    }
}

Workers::~Workers() {
    stop();
}

void Workers::post(Job job) {
    if (threads_.empty()) {
        std::lock_guard<std::mutex> lock(inlineMutex_);
        run(*connections_.front(), job);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(job));
        queued_.store(queue_.size(), std::memory_order_relaxed);
    }
    wake_.notify_one();
}

void Workers::loop(Db& db) {
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size(), std::memory_order_relaxed);
        }
        run(db, job);
    }
}

void Workers::run(Db& db, Job& job) {
    if (!fileStillThere()) return;
    try {
        job(db);
    } catch (const std::exception& e) {
        // Jobs answer their own failures; this is the last line, the transaction has rolled back.
        logLine(std::string("workers: request failed: ") + e.what());
    }
}

bool Workers::checkFile() {
    if (file_.unchanged()) return true;
    fileLost();
    return false;
}

void Workers::fileLost() {
    // Set before the handler runs, so the other workers refuse jobs meanwhile.
    lost_.store(true, std::memory_order_release);
    std::call_once(lostOnce_, [this] {
        logLine("database file " + file_.path() +
                " was deleted or replaced while serving; stopping");
        if (onFileLost_) onFileLost_();
    });
}

void Workers::stop() {
    {
        // stopping_ changes under the mutex so that a worker between testing the wait condition
        // and falling asleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
        queued_ = 0;
    }
    wake_.notify_all();
    // joinable() lets stop() run twice, as when the destructor follows an explicit call.
    for (std::thread& t : threads_) {
        if (t.joinable()) t.join();
    }
}

}  // namespace devserver
