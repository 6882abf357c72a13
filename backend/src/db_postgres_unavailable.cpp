// The PostgreSQL engine of a build without libpq (the Windows release): every
// attempt to reach a server is refused with the reason, in Arabic. The service
// refuses QIMO_DATABASE_URL before it gets here; this keeps any other path honest.
#include "db_engine.h"
#include "platform/platform.h"

namespace qimo::engine {

std::unique_ptr<Connection> open_postgres(const std::string&) {
  throw DbError(platform::shop_database_unavailable_reason().value_or(
      "لا تدعم هذه النسخة قاعدة بيانات PostgreSQL"));
}

}  // namespace qimo::engine
