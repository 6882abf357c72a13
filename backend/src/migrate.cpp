#include "db.h"
#include "migrations.h"

namespace qimo {

void migrate(Db& db) {
  auto version = db.scalar("PRAGMA user_version").value_or(0);
  const auto& list = migrations();
  if (version > static_cast<std::int64_t>(list.size())) {
    throw DbError("the database was written by a newer version of this service");
  }
  for (auto next = version; next < static_cast<std::int64_t>(list.size()); ++next) {
    Transaction tx(db);
    db.exec(std::string(list[static_cast<size_t>(next)]));
    db.exec("PRAGMA user_version=" + std::to_string(next + 1));
    tx.commit();
  }
}

}  // namespace qimo
