/*
 * Wraps one SQLite connection: the schema, a cache of prepared statements, transactions and the
 * turning of SQLite errors into DbError. prepare lends a cached statement as a Stmt, which hands
 * it back reset when it ends. Write transactions in the process take turns through one mutex, held
 * from begin to commit or rollback. commit can also refuse when the database file is no longer in
 * place, and it trims the write-ahead log once the mutex is free.
 */
#include "Db.h"

#include <sys/stat.h>

namespace devserver {

namespace {
// Can run on every start: tables, indexes and the trigger are created only if absent, and the one
// plain INSERT picks just the characters without a slot. By the same rule a column added here does
// not reach a table that already exists. A day of -1 in accounts means "not yet".
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL UNIQUE,
  pass_hash TEXT NOT NULL,
  created INTEGER NOT NULL,
  failed INTEGER NOT NULL DEFAULT 0,
  locked_until INTEGER NOT NULL DEFAULT 0,
  last_login_day INTEGER NOT NULL DEFAULT -1,
  streak INTEGER NOT NULL DEFAULT 0,
  prize_day INTEGER NOT NULL DEFAULT -1
);
CREATE TABLE IF NOT EXISTS channel_users (
  channel_id INTEGER NOT NULL,
  token_hash TEXT NOT NULL,
  qid TEXT NOT NULL UNIQUE,
  uid TEXT NOT NULL,
  uname TEXT NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  PRIMARY KEY (channel_id, token_hash)
);
CREATE TABLE IF NOT EXISTS login_keys (
  skey_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS characters (
  id INTEGER PRIMARY KEY REFERENCES accounts(id),
  nick TEXT NOT NULL UNIQUE,
  sex INTEGER NOT NULL,
  party INTEGER NOT NULL,
  icon TEXT NOT NULL,
  descr TEXT NOT NULL,
  money INTEGER NOT NULL,
  diamond INTEGER NOT NULL,
  friendcoin INTEGER NOT NULL,
  ap INTEGER NOT NULL,
  ap_time INTEGER NOT NULL,
  lv INTEGER NOT NULL,
  exp INTEGER NOT NULL,
  deck0 INTEGER NOT NULL, deck1 INTEGER NOT NULL, deck2 INTEGER NOT NULL,
  deck3 INTEGER NOT NULL, deck4 INTEGER NOT NULL,
  social_seq INTEGER NOT NULL,
  pt_zhang INTEGER NOT NULL, pt_jie INTEGER NOT NULL, pt_guan INTEGER NOT NULL,
  hd_zhang INTEGER NOT NULL, hd_jie INTEGER NOT NULL, hd_guan INTEGER NOT NULL,
  created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS cards (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  owner INTEGER NOT NULL REFERENCES characters(id),
  card_id INTEGER NOT NULL,
  lv INTEGER NOT NULL,
  exp INTEGER NOT NULL,
  atk INTEGER NOT NULL,
  hp INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS cards_owner ON cards(owner);
CREATE TABLE IF NOT EXISTS props (
  owner INTEGER NOT NULL, prop_id INTEGER NOT NULL, count INTEGER NOT NULL,
  PRIMARY KEY (owner, prop_id)
);
CREATE TABLE IF NOT EXISTS materials (
  owner INTEGER NOT NULL, material_id INTEGER NOT NULL, count INTEGER NOT NULL,
  PRIMARY KEY (owner, material_id)
);
CREATE TABLE IF NOT EXISTS equips (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  owner INTEGER NOT NULL,
  equip_id INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS equips_owner ON equips(owner);
CREATE TABLE IF NOT EXISTS friends (
  a INTEGER NOT NULL, b INTEGER NOT NULL, since INTEGER NOT NULL,
  PRIMARY KEY (a, b)
);
CREATE TABLE IF NOT EXISTS friend_requests (
  from_id INTEGER NOT NULL, to_id INTEGER NOT NULL, created INTEGER NOT NULL,
  PRIMARY KEY (from_id, to_id)
);
CREATE INDEX IF NOT EXISTS friend_requests_to ON friend_requests(to_id, created);
-- Every character's number in the order characters were made (1, 2, ...): the battle-partner
-- choice picks random strangers by number instead of reading the whole table. Characters are
-- never removed, so the numbers stay dense; the trigger numbers new ones, the insert below the
-- characters of a database made before this table.
CREATE TABLE IF NOT EXISTS partner_slots (
  slot INTEGER PRIMARY KEY,
  player INTEGER NOT NULL UNIQUE REFERENCES characters(id)
);
CREATE TRIGGER IF NOT EXISTS partner_slot_of_new_character AFTER INSERT ON characters
BEGIN
  INSERT INTO partner_slots (player) VALUES (new.id);
END;
INSERT INTO partner_slots (player)
  SELECT id FROM characters WHERE id NOT IN (SELECT player FROM partner_slots) ORDER BY id;
CREATE TABLE IF NOT EXISTS battles (
  owner INTEGER PRIMARY KEY,
  diff INTEGER NOT NULL, zhang INTEGER NOT NULL, jie INTEGER NOT NULL, guan INTEGER NOT NULL,
  started INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS transits (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  owner INTEGER NOT NULL,
  name TEXT NOT NULL,
  descr TEXT NOT NULL,
  money INTEGER NOT NULL,
  diamond INTEGER NOT NULL,
  prop_id INTEGER NOT NULL,
  prop_num INTEGER NOT NULL,
  card_id INTEGER NOT NULL,
  collected INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS transits_owner ON transits(owner);
CREATE TABLE IF NOT EXISTS diamond_packages (
  id INTEGER PRIMARY KEY,
  num INTEGER NOT NULL,
  pri TEXT NOT NULL,
  hpri TEXT NOT NULL,
  descr TEXT NOT NULL,
  disc TEXT NOT NULL,
  price INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS player_clocks (
  account_id INTEGER PRIMARY KEY,
  offset INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS orders (
  id TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL,
  package_id INTEGER NOT NULL,
  price INTEGER NOT NULL,
  diamonds INTEGER NOT NULL,
  created INTEGER NOT NULL,
  credited INTEGER NOT NULL DEFAULT 0
);
)SQL";
}  // namespace

// The statement belongs to the cache, so it is reset here and not finalized. The reset ends a read
// left half way, and clearing the bindings keeps old values from reaching the next user. Two live
// Stmt objects for the same text would share one statement and disturb each other.
Stmt::~Stmt() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// Parameters count from 1, result columns from 0. Returning the object allows chained calls.
Stmt& Stmt::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_.fail("bind");
    return *this;
}

Stmt& Stmt::bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may be passed.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        db_.fail("bind");
    }
    return *this;
}

// True means a row is ready to read, false that the statement is finished. Anything else, such as
// a broken constraint or a lock that outlasted the timeout, throws.
bool Stmt::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.fail("step");
}

void Stmt::run() {
    while (step()) {
    }
}

int64_t Stmt::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Stmt::text(int column) const {
    // The text is fetched before its length, because fetching may convert the value and the length
    // must be that of the converted text. SQL NULL gives a null pointer and becomes an empty
    // string.
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n))
             : std::string();
}

namespace {
// One mutex for all connections of the process. SQLite admits a single writer at a time, so
// threads queue here instead of polling for the file's lock.
std::mutex& writers() {
    static std::mutex m;
    return m;
}

// SQLite's own threshold for checkpointing the write-ahead log.
constexpr int kCheckpointPages = 1000;

// SQLite calls this after a commit to the write-ahead log, with the pages now in it. It only
// stores the number, in the walPages_ passed as `db`; commit() acts on it.
int noteWalPages(void* db, sqlite3*, const char*, int pages) {
    *static_cast<int*>(db) = pages;
    return SQLITE_OK;
}
}  // namespace

Db::Db(const std::string& path) {
    // sqlite3_config works only before the library is initialised, which the first open does. The
    // static makes it run once, ahead of that, even when several threads open connections.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    // NOMUTEX drops SQLite's lock on the connection, so two threads must not use one Db at the
    // same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed. The message is copied first, and the closing happens here because a constructor
        // that throws gets no destructor call.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, 20000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // SQLite keeps this setting per connection, so each one has to turn it on.
    exec("PRAGMA foreign_keys=ON");
    // In place of SQLite's automatic checkpoint, which runs inside the COMMIT (see commit()).
    sqlite3_wal_hook(db_, noteWalPages, &walPages_);
}

Db::~Db() {
    // Statements go first: sqlite3_close refuses a connection that still has some.
    for (auto& entry : cache_) sqlite3_finalize(entry.second);
    sqlite3_close(db_);
}

void Db::createSchema() {
    exec(kSchema);
}

Stmt Db::prepare(const char* sql) {
    // Looked up by the address of the text, so callers pass string literals. A buffer refilled
    // with other SQL would get the statement of its former content.
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) fail(sql);
        it = cache_.emplace(sql, stmt).first;
    }
    return Stmt(*this, it->second);
}

void Db::begin(bool write) {
    if (!write) return exec("BEGIN");
    // The mutex comes before BEGIN IMMEDIATE, which takes the write lock at once instead of at the
    // first change, where a transaction that has already read could be refused. If BEGIN fails,
    // the mutex is released, or later writers would wait forever.
    writing_ = std::unique_lock<std::mutex>(writers());
    try {
        exec("BEGIN IMMEDIATE");
    } catch (...) {
        writing_.unlock();
        throw;
    }
}
void Db::commit() {
    // Asked before COMMIT and for writes only. On POSIX systems an open file can still be written
    // after its deletion, so the COMMIT would succeed and the data be lost.
    if (writing_.owns_lock() && fileInPlace_ && !fileInPlace_()) {
        rollback();
        throw DbError("the database file was deleted or replaced");
    }
    // If this throws, the mutex stays held until rollback() is called.
    exec("COMMIT");
    if (writing_.owns_lock()) writing_.unlock();
    // Runs after the mutex is released, so other writers need not wait for it here. With 1200
    // pages noted it runs and the count restarts at 0; with 900 the log is left to grow.
    if (walPages_ >= kCheckpointPages) {
        walPages_ = 0;
        // Passive: as far as readers allow, never waiting for them; a failure leaves the log
        // for the next one.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}
void Db::rollback() {
    // A failed COMMIT may already have ended the transaction; nothing is left to undo then.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (writing_.owns_lock()) writing_.unlock();
}

void Db::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the free, since SQLite allocated the text.
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw DbError(message);
    }
}

void Db::fail(const char* what) const {
    throw DbError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

// The file must already exist; otherwise this returns false and keeps what was remembered before.
bool DbFile::remember(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    path_ = path;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

// Device and inode identify the file itself: ordinary writes leave them alone, while a missing
// file or another one under the same path gives false.
bool DbFile::unchanged() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

}  // namespace devserver
