// Thin RAII layer over SQLite: a connection with cached prepared statements,
// typed binding and column access, scoped transactions, and a connection per
// serving thread.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace qimo {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A NULL parameter or column.
struct Null {};

class Stmt {
 public:
  explicit Stmt(sqlite3_stmt* stmt) : stmt_(stmt) {}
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
  sqlite3_stmt* stmt_;
};

class Db {
 public:
  explicit Db(const std::string& path);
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
    return sqlite3_changes(db_);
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

  sqlite3* handle() { return db_; }

 private:
  sqlite3_stmt* prepare(const std::string& sql);

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
};

// BEGIN IMMEDIATE on creation; rolled back unless commit() was called. Inside
// a transaction already open on the connection it is a savepoint of it, so a
// handler's own transaction nests in the one its request runs in.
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
// last (a deferred transaction, ended on destruction).
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Db& db);
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  ~ReadSnapshot();

 private:
  Db& db_;
};

// One connection per thread that asks, each opened on first use and closed
// with the pool. With WAL, readers on their own connections run side by side;
// writers take SQLite's write lock in turn (each connection waits up to its
// busy time-out).
class DbPool {
 public:
  explicit DbPool(std::string path) : path_(std::move(path)) {}
  DbPool(const DbPool&) = delete;
  DbPool& operator=(const DbPool&) = delete;

  Db& connection();

 private:
  std::string path_;
  std::mutex mutex_;
  std::unordered_map<std::thread::id, std::unique_ptr<Db>> connections_;
};

}  // namespace qimo
