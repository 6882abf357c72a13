/*
 * Carries the handlers' storage calls to whichever engine the location selects, and ties cleanup
 * to object lifetime. A thread leases a Db from the pool, may open a Transaction or ReadSnapshot
 * on it, and runs Stmts over statements cached by the connection. Stmts, transactions and
 * snapshots point into that Db, so they must be gone before the lease hands it back.
 */
#include "db.h"

#include <chrono>
#include <random>
#include <thread>

#include "db_engine.h"

namespace qimo {

Stmt::~Stmt() {
  // A moved-from Stmt holds null, so the cached statement is reset once, by its last holder.
  if (stmt_) stmt_->reset();
}

void Stmt::bind(int index, std::int64_t value) {
  stmt_->bind_i64(index, value);
}
void Stmt::bind(int index, double value) {
  stmt_->bind_real(index, value);
}
void Stmt::bind(int index, std::string_view value) {
  stmt_->bind_text(index, value);
}
void Stmt::bind(int index, Null) {
  stmt_->bind_null(index);
}
bool Stmt::step() {
  return stmt_->step();
}
bool Stmt::is_null(int col) const {
  return stmt_->is_null(col);
}
std::int64_t Stmt::i64(int col) const {
  return stmt_->i64(col);
}
double Stmt::real(int col) const {
  return stmt_->real(col);
}
std::string Stmt::text(int col) const {
  return stmt_->text(col);
}

std::optional<std::string> Stmt::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::optional<double> Stmt::opt_real(int col) const {
  if (is_null(col)) return std::nullopt;
  return real(col);
}

bool is_server_location(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

Db::Db(const std::string& location)
    : connection_(is_server_location(location) ? engine::open_postgres(location)
                                               : engine::open_sqlite(location)) {}

Db::~Db() = default;

void Db::exec(const std::string& sql) {
  connection_->exec(sql);
}

engine::Statement* Db::prepare(const std::string& sql) {
  return connection_->prepare(sql);
}

int Db::changes() {
  return connection_->changes();
}

bool Db::shared() const {
  return connection_->shared();
}

bool Db::healthy() const {
  return connection_->healthy();
}

// Whether to nest is decided before anything is opened. Savepoints share one name because SQL
// resolves it to the innermost, which is also the first to end.
Transaction::Transaction(Db& db) : db_(db), nested_(db.connection().in_transaction()) {
  db_.exec(nested_ ? "SAVEPOINT handler_step" : db.connection().begin_write());
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    if (nested_) {
      // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE then removes it.
      db_.exec("ROLLBACK TO handler_step");
      db_.exec("RELEASE handler_step");
    } else {
      db_.exec("ROLLBACK");
    }
  } catch (...) {
  }
}

void Transaction::commit() {
  db_.exec(nested_ ? "RELEASE handler_step" : "COMMIT");
  // Set only after the SQL succeeded, so a failed COMMIT is still rolled back by the destructor.
  done_ = true;
}

ReadSnapshot::ReadSnapshot(Db& db) : db_(db), nested_(db.connection().in_transaction()) {
  if (!nested_) db_.exec(db.connection().begin_read());
}

ReadSnapshot::~ReadSnapshot() {
  if (nested_) return;
  try {
    db_.exec("COMMIT");
  } catch (...) {
  }
}

DbPool::Lease::~Lease() {
  if (db_) pool_->give_back(std::move(db_));
}

// A limit of 0 picks the default: 16 for a server, 64 for a file. It reads location_, since the
// parameter has been moved from.
DbPool::DbPool(std::string location, std::size_t limit)
    : location_(std::move(location)),
      limit_(limit ? limit : (is_server_location(location_) ? 16 : 64)) {}

DbPool::Lease DbPool::connection() {
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < limit_; });
    if (!idle_.empty()) {
      std::unique_ptr<Db> db = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(db));
    }
    // open_ counts idle and leased connections. Reserving the place here lets the slow opening run
    // unlocked without passing the limit.
    ++open_;
  }
  try {
    return Lease(*this, std::make_unique<Db>(location_));
  } catch (...) {
    std::lock_guard lock(mutex_);
    // Without this a failed opening would use up a place for good.
    --open_;
    freed_.notify_one();
    throw;
  }
}

void DbPool::close_idle() {
  std::vector<std::unique_ptr<Db>> closing;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock, closed after it is released. Leased connections are not touched.
    closing.swap(idle_);
    open_ -= closing.size();
  }
  freed_.notify_all();
}

void DbPool::give_back(std::unique_ptr<Db> db) {
  // A connection left inside a transaction or broken is not reused, and
  // beyond a few idle ones none is kept: a burst of requests does not leave
  // the service holding a connection (and its caches) for each of them.
  bool reusable = db->healthy() && !db->connection().in_transaction();
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() >= kMaxIdle) reusable = false;
  }
  // Closed outside the lock and before open_ drops, so the count never falls below the connections
  // really open.
  if (!reusable) db.reset();
  std::lock_guard lock(mutex_);
  if (reusable) {
    idle_.push_back(std::move(db));
  } else {
    --open_;
  }
  freed_.notify_one();
}

// Writers that collide are tried again until a deadline rather than a number of
// tries: on a busy machine each try takes longer, and two counters taking orders
// at once must still both be served, not told the database is busy.
void retry_on_conflict(const std::function<void()>& work) {
  thread_local std::minstd_rand random(std::random_device{}());
  constexpr auto kGiveUpAfter = std::chrono::seconds(10);
  const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
  for (int attempt = 1;; ++attempt) {
    try {
      work();
      return;
    } catch (const DbError& error) {
      // Only conflicts are retried, and the deadline is checked after a failure, so work runs at
      // least once.
      if (error.kind() != DbError::Kind::kConflict || std::chrono::steady_clock::now() >= deadline)
        throw;
    }
    // The longest pause is 5 ms after the first try, 8 after the second, and 100 from the 33rd on.
    int ceiling = std::min(2 + attempt * 3, 100);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(1, ceiling)(random)));
  }
}

}  // namespace qimo
