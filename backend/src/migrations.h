// The schema's migrations, in order; migration N brings the database to
// version N (PRAGMA user_version on SQLite, a table of its own on PostgreSQL).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qimo {

class Db;

struct Migration {
  std::string_view name;
  std::string_view common;    // the common SQL, run on an engine without its own text
  std::string_view sqlite;    // NNN_name.sqlite.sql, when there is one
  std::string_view postgres;  // NNN_name.postgres.sql, when there is one
};

const std::vector<Migration>& migrations();

// The text a migration runs on an engine ("sqlite" or "postgres").
std::string migration_sql(const Migration& migration, Db& db);

// Applies every migration newer than the database, each in its own
// transaction, while holding the engine's setup lock (services that start
// together against one server migrate it once).
void migrate(Db& db);
// The same, up to `version` only (the schema a copy of that version must have).
void migrate_to(Db& db, std::int64_t version);

// Holds the setup lock of the database for the lifetime of the object: the
// migrations and the first data of a new database are made once.
class SetupLock {
 public:
  explicit SetupLock(Db& db);
  SetupLock(const SetupLock&) = delete;
  SetupLock& operator=(const SetupLock&) = delete;
  ~SetupLock();

 private:
  Db& db_;
};

}  // namespace qimo
