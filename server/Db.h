#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace devserver {

// A failure of the database itself (not a refusal of the player's request): the request it
// happened in is rolled back as a whole.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Db;

// A prepared statement in use: bind parameters by position (from 1), step through the rows, read
// columns by position (from 0). It is reset when it goes out of scope.
class Stmt {
public:
    Stmt(Db& db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();

    Stmt& bind(int index, int64_t value);
    Stmt& bind(int index, const std::string& value);
    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    int64_t integer(int column) const;
    std::string text(int column) const;

private:
    Db& db_;
    sqlite3_stmt* stmt_;
};

// One connection to the database file. Each worker thread keeps one for the life of the server
// (its statements prepared once), so a transaction never mixes with another thread's; SQLite's
// file locks and the busy time-out order the writers.
class Db {
public:
    // The first open turns SQLite's memory statistics off: they take one global mutex on every
    // allocation of every connection.
    explicit Db(const std::string& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Creates the tables of a new database (idempotent).
    void createSchema();
    // `sql` is a constant text of this program; values only ever go in through bind().
    Stmt prepare(const char* sql);
    int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    int changes() const { return sqlite3_changes(db_); }

    // A writing transaction takes the write lock at once, so two writers never deadlock on an
    // upgrade; a reading one sees one snapshot. The writers of this process wait in line for
    // each other on a mutex: SQLite's own wait for a busy database sleeps 1, 2, 5, 10 ms... in
    // turn, which put tens of milliseconds on requests that met another writer. The busy
    // time-out is left for other processes (the admin command). The log is checkpointed after
    // the writer's turn has passed on, so the next writer never waits for the disk.
    void begin(bool write);
    // A writing transaction first asks `fileInPlace` (when set): when it says the file is gone,
    // the transaction rolls back and commit() throws, so the write is never acknowledged.
    void commit();
    void rollback();
    void checkBeforeCommits(std::function<bool()> fileInPlace) {
        fileInPlace_ = std::move(fileInPlace);
    }

    [[noreturn]] void fail(const char* what) const;

private:
    void exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
    std::unique_lock<std::mutex> writing_;  // this process's writers' turn, while a write is open
    int walPages_ = 0;                      // the write-ahead log's length after the last write
    std::function<bool()> fileInPlace_;
};

// The identity of the database file on disk. A file deleted or replaced while the server runs
// leaves every open connection writing into the old inode, which nothing will read again: such
// writes must never be acknowledged.
class DbFile {
public:
    // Remembers what `path` names now; false when it does not exist.
    bool remember(const std::string& path);
    // True while `path` still names the file remembered.
    bool unchanged() const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    uint64_t device_ = 0, inode_ = 0;
};

// Rolls back unless committed: a request either applies fully or not at all.
class Transaction {
public:
    Transaction(Db& db, bool write) : db_(db) { db_.begin(write); }
    ~Transaction() {
        if (!done_) db_.rollback();
    }
    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    Db& db_;
    bool done_ = false;
};

}  // namespace devserver
