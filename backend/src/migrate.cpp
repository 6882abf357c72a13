/*
 * Brings a database's schema up to a wanted version by running the pending migrations in list
 * order, each in its own transaction. The stored version doubles as the index of the next entry to
 * run.
 */
#include <algorithm>

#include "db.h"
#include "db_engine.h"
#include "migrations.h"

namespace qimo {

SetupLock::SetupLock(Db& db) : db_(db) {
  db_.connection().lock_setup();
}

SetupLock::~SetupLock() {
  // An exception leaving a destructor would end the process, so a failed unlock is swallowed.
  try {
    db_.connection().unlock_setup();
  } catch (...) {
  }
}

std::string migration_sql(const Migration& migration, Db& db) {
  engine::Connection& connection = db.connection();
  std::string_view own =
      std::string_view(connection.dialect()) == "postgres" ? migration.postgres : migration.sqlite;
  if (!own.empty()) return std::string(own);
  return connection.adapt_migration(migration.common);
}

void migrate(Db& db) {
  migrate_to(db, static_cast<std::int64_t>(migrations().size()));
}

void migrate_to(Db& db, std::int64_t target) {
  engine::Connection& connection = db.connection();
  auto version = connection.schema_version();
  const auto& list = migrations();
  if (version > static_cast<std::int64_t>(list.size())) {
    throw DbError("the database was written by a newer version of this service");
  }
  // From version 3 with target 5, entries 3 and 4 run and the version ends at 5; a target at or
  // below the current version runs nothing.
  for (auto next = version; next < std::min<std::int64_t>(target, list.size()); ++next) {
    Transaction tx(db);
    db.exec(migration_sql(list[static_cast<size_t>(next)], db));
    // Recorded before the commit, so a step and its version number land together.
    connection.set_schema_version(next + 1);
    tx.commit();
  }
}

}  // namespace qimo
