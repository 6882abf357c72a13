// The storage layer the handlers use: a connection with cached prepared
// statements, typed binding and column access, scoped transactions, and a
// pool of connections for the serving threads. SQL is written once with `?`
// placeholders; the engine behind a connection (the embedded SQLite file, or
// the shop's PostgreSQL server) is chosen by the location it is opened on and
// stays out of sight (db_engine.h, one file per engine).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qimo {

class DbError : public std::runtime_error {
 public:
  enum class Kind {
    kOther,
    // Another writer got there first (a serialisation failure, a deadlock, or
    // a key another transaction inserted meanwhile): the whole transaction may
    // be run again and will then see that writer's result.
    kConflict,
    // The database server cannot be reached; nothing is known about the work
    // in flight.
    kUnavailable,
  };
  explicit DbError(const std::string& what, Kind kind = Kind::kOther)
      : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// A NULL parameter or column.
struct Null {};

namespace engine {
class Statement;
class Connection;
}  // namespace engine

class Stmt {
 public:
  explicit Stmt(engine::Statement* stmt) : stmt_(stmt) {}
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt(Stmt&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  ~Stmt();

  void bind(int index, std::int64_t value);
  void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
  void bind(int index, double value);
  void bind(int index, std::string_view value);
  void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
  void bind(int index, const char* value) { bind(index, std::string_view(value)); }
  void bind(int index, Null);
  void bind(int index, bool value) { bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  template <class T>
  void bind(int index, const std::optional<T>& value) {
    if (value) {
      bind(index, *value);
    } else {
      bind(index, Null{});
    }
  }

  // Advances to the next row; false when done. Throws on error.
  bool step();

  bool is_null(int col) const;
  std::int64_t i64(int col) const;
  double real(int col) const;
  std::string text(int col) const;
  std::optional<std::string> opt_text(int col) const;
  std::optional<double> opt_real(int col) const;

 private:
  engine::Statement* stmt_;
};

// Which engine a location names: "postgresql://..." (or "postgres://...") is
// a PostgreSQL server, anything else the path of a SQLite file.
bool is_server_location(std::string_view location);

class Db {
 public:
  explicit Db(const std::string& location);
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  void exec(const std::string& sql);

  // A statement from the cache, reset and with the given parameters bound.
  template <class... Args>
  Stmt query(const std::string& sql, const Args&... args) {
    Stmt stmt(prepare(sql));
    int index = 1;
    (stmt.bind(index++, args), ...);
    return stmt;
  }

  // Runs a statement that returns no rows; answers the number of changed rows.
  template <class... Args>
  int run(const std::string& sql, const Args&... args) {
    Stmt stmt = query(sql, args...);
    stmt.step();
    return changes();
  }

  // The first column of the first row, or nullopt when there is no row.
  template <class... Args>
  std::optional<std::int64_t> scalar(const std::string& sql, const Args&... args) {
    Stmt stmt = query(sql, args...);
    if (!stmt.step() || stmt.is_null(0)) return std::nullopt;
    return stmt.i64(0);
  }

  template <class... Args>
  std::optional<std::string> scalar_text(const std::string& sql, const Args&... args) {
    Stmt stmt = query(sql, args...);
    if (!stmt.step() || stmt.is_null(0)) return std::nullopt;
    return stmt.text(0);
  }

  // What the migrations runner, the pool and the transactions need of the engine.
  engine::Connection& connection() { return *connection_; }
  // True for a database that other services share (a server); false for the
  // file only this service opens.
  bool shared() const;
  // False once the connection is known to be broken; the pool drops it then.
  bool healthy() const;

 private:
  engine::Statement* prepare(const std::string& sql);
  int changes();

  std::unique_ptr<engine::Connection> connection_;
};

// Opens a write transaction on creation; rolled back unless commit() was
// called. Inside a transaction already open on the connection it is a
// savepoint of it, so a handler's own transaction nests in the one its request
// runs in. On SQLite writers take the write lock in turn (BEGIN IMMEDIATE); on
// PostgreSQL the transaction is serialisable, so a conflict with another
// writer fails with DbError::Kind::kConflict and the request is run again.
class Transaction {
 public:
  explicit Transaction(Db& db);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Db& db_;
  bool nested_;
  bool done_ = false;
};

// A read that sees one state of the database from its first statement to its
// last (a snapshot transaction, ended on destruction).
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Db& db);
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  ~ReadSnapshot();

 private:
  Db& db_;
  bool nested_;
};

// Connections for the serving threads, opened on demand up to a limit and
// reused. A request holds one from start to end (a Lease); with SQLite in WAL
// mode readers run side by side and writers take the write lock in turn; a
// PostgreSQL server is never asked for more than the limit of connections.
class DbPool {
 public:
  class Lease {
   public:
    Lease(DbPool& pool, std::unique_ptr<Db> db) : pool_(&pool), db_(std::move(db)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Db& operator*() { return *db_; }
    Db* operator->() { return db_.get(); }

   private:
    DbPool* pool_;
    std::unique_ptr<Db> db_;
  };

  explicit DbPool(std::string location, std::size_t limit = 0);
  DbPool(const DbPool&) = delete;
  DbPool& operator=(const DbPool&) = delete;

  // Waits for a free connection when the limit is reached. Throws DbError
  // (kUnavailable) when a new connection cannot be opened.
  Lease connection();
  const std::string& location() const { return location_; }
  // Closes the idle connections, so the next requests open the file afresh
  // (its data was replaced underneath them).
  void close_idle();

 private:
  void give_back(std::unique_ptr<Db> db);

  static constexpr std::size_t kMaxIdle = 8;

  std::string location_;
  std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Db>> idle_;
  std::size_t open_ = 0;
};

// Runs work (a whole transaction) again while it fails with a conflict, up to
// a bound, with a short random pause between tries.
void retry_on_conflict(const std::function<void()>& work);

}  // namespace qimo
