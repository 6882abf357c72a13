// The embedded engine: one SQLite file in WAL mode, opened by this service only.
#include <sqlite3.h>

#include <map>

#include "db_engine.h"

namespace qimo::engine {

namespace {

// Throws with the default kind kOther, so retry_on_conflict passes the error on instead of trying
// again.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Owns one prepared statement for as long as the connection's cache keeps it. Parameters are
// numbered from 1, columns from 0.
class SqliteStatement final : public Statement {
 public:
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }

  void bind_i64(int index, std::int64_t value) override {
    check(sqlite3_bind_int64(stmt_, index, value));
  }
  void bind_real(int index, double value) override {
    check(sqlite3_bind_double(stmt_, index, value));
  }
  void bind_text(int index, std::string_view value) override {
    // SQLITE_TRANSIENT makes SQLite copy the text, because the caller's view may be gone before
    // step() runs.
    check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT));
  }
  void bind_null(int index) override { check(sqlite3_bind_null(stmt_, index)); }

  bool step() override {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(sqlite3_db_handle(stmt_), "step");
  }

  void reset() override {
    // The result is ignored because it only repeats an error step() already threw. Bindings
    // survive a reset, so they are cleared separately.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  bool is_null(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::int64_t i64(int col) const override { return sqlite3_column_int64(stmt_, col); }
  double real(int col) const override { return sqlite3_column_double(stmt_, col); }
  std::string text(int col) const override {
    // The text is fetched before its length, so the byte count belongs to the UTF-8 form. A NULL
    // column gives an empty string; callers that must tell the two apart ask is_null.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!data) return {};
    return std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(sqlite3_db_handle(stmt_), "bind");
  }

  sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    // NOMUTEX turns off SQLite's lock on the connection, so one thread at a time may use it, as a
    // pool lease arranges.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // The message belongs to the handle and must be copied before closing. The destructor does
      // not run when a constructor throws, hence the close here.
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    // FULL: a committed write survives a power cut, not only a crash of this process.
    exec("PRAGMA synchronous=FULL");
    // A per-connection setting in SQLite, so each newly opened connection needs it.
    exec("PRAGMA foreign_keys=ON");
  }

  ~SqliteConnection() override {
    // sqlite3_close refuses while statements exist, so the cache is finalised first.
    cache_.clear();
    sqlite3_close(db_);
  }

  Statement* prepare(const std::string& sql) override {
    // The same SQL text gives the same statement, so a caller must be done with one Stmt before
    // querying that text again on this connection.
    if (auto it = cache_.find(sql); it != cache_.end()) return it->second.get();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      fail(db_, "prepare");
    }
    return cache_.emplace(sql, std::make_unique<SqliteStatement>(stmt)).first->second.get();
  }

  void exec(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw DbError("exec: " + message);
    }
  }

  int changes() override { return sqlite3_changes(db_); }
  // SQLite leaves autocommit mode between BEGIN and the COMMIT or ROLLBACK that ends it.
  bool in_transaction() override { return sqlite3_get_autocommit(db_) == 0; }
  bool shared() const override { return false; }
  bool healthy() const override { return true; }
  // Takes the write lock at the start, so a transaction that reads first cannot fail later when it
  // turns to writing.
  const char* begin_write() const override { return "BEGIN IMMEDIATE"; }
  const char* begin_read() const override { return "BEGIN DEFERRED"; }

  std::int64_t schema_version() override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK) {
      fail(db_, "prepare");
    }
    std::int64_t version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return version;
  }
  void set_schema_version(std::int64_t version) override {
    exec("PRAGMA user_version=" + std::to_string(version));
  }
  // Only this service opens the file.
  void lock_setup() override {}
  void unlock_setup() override {}
  std::optional<std::int64_t> write_mark() override { return std::nullopt; }
  void note_write() override {}
  const char* dialect() const override { return "sqlite"; }
  std::string adapt_migration(std::string_view common_sql) const override {
    return std::string(common_sql);
  }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> cache_;
};

}  // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace qimo::engine
