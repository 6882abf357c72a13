#include "changes.h"

#include "clock.h"

namespace qimo {

void record_change(Db& db, const std::string& entity_type, const std::string& entity_id,
                   const std::string& action) {
  db.run("INSERT INTO changes (entity_type, entity_id, action, changed_at) VALUES (?, ?, ?, ?)",
         entity_type, entity_id, action, now_iso());
}

void record_audit(Db& db, const std::string& kind, const std::string& entity_type,
                  const std::string& entity_id, const std::string& user_id, const json& details) {
  db.run(
      "INSERT INTO audit_events (kind, entity_type, entity_id, user_id, details, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      kind, entity_type, entity_id, user_id, details.dump(), now_iso());
}

}  // namespace qimo
