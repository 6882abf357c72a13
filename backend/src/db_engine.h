// What one storage engine provides behind Db: a connection that prepares and
// caches statements, runs plain SQL, and knows how its transactions begin and
// whether one is open. Each engine is one file (db_sqlite.cpp,
// db_postgres.cpp); the core (db.cpp) never names an engine's library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db.h"

namespace qimo::engine {

class Statement {
 public:
  virtual ~Statement() = default;
  virtual void bind_i64(int index, std::int64_t value) = 0;
  virtual void bind_real(int index, double value) = 0;
  virtual void bind_text(int index, std::string_view value) = 0;
  virtual void bind_null(int index) = 0;
  virtual bool step() = 0;
  // Back to the state after preparing: no rows, no bindings.
  virtual void reset() = 0;
  virtual bool is_null(int col) const = 0;
  virtual std::int64_t i64(int col) const = 0;
  virtual double real(int col) const = 0;
  virtual std::string text(int col) const = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Statement* prepare(const std::string& sql) = 0;
  // Runs one or more statements separated by semicolons, without parameters.
  virtual void exec(const std::string& sql) = 0;
  // Rows changed by the last statement run.
  virtual int changes() = 0;
  virtual bool in_transaction() = 0;
  virtual bool shared() const = 0;
  virtual bool healthy() const = 0;
  // The statement that opens a write transaction, and a read snapshot.
  virtual const char* begin_write() const = 0;
  virtual const char* begin_read() const = 0;

  // The schema's version, kept by the engine (read inside the migration lock).
  virtual std::int64_t schema_version() = 0;
  virtual void set_schema_version(std::int64_t version) = 0;
  // Held while the schema is migrated and the first data is seeded, so that
  // services starting together against one server do it once.
  virtual void lock_setup() = 0;
  virtual void unlock_setup() = 0;
  // A number that changes after every committed write of any service sharing
  // the database; nullopt where this service is the only writer.
  virtual std::optional<std::int64_t> write_mark() = 0;
  // Called after a write committed (moves the shared mark).
  virtual void note_write() = 0;
  // Which migration text applies: "sqlite" or "postgres".
  virtual const char* dialect() const = 0;
  // A migration written in the common SQL, as this engine runs it.
  virtual std::string adapt_migration(std::string_view common_sql) const = 0;
};

std::unique_ptr<Connection> open_sqlite(const std::string& path);
std::unique_ptr<Connection> open_postgres(const std::string& url);

}  // namespace qimo::engine
