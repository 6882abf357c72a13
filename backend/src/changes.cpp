#include "changes.h"

#include "clock.h"

namespace qimo {

void record_change(Db& db, const std::string& entity_type, const std::string& entity_id,
                   const std::string& action) {
  // Each change takes the position after the last one written, not a number
  // handed out before commit: two transactions that log changes at once on a
  // shared server cannot both commit (the second runs again), so positions
  // follow the order of commits and a sync cursor past N has seen all before N.
  db.run(
      "INSERT INTO changes (seq, entity_type, entity_id, action, changed_at) "
      "SELECT COALESCE(MAX(seq), 0) + 1, ?, ?, ?, ? FROM changes",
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
