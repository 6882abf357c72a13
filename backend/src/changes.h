// The change log that the sync pull reads, and the audit trail.
#pragma once

#include <string>

#include "api.h"

namespace qimo {

void record_change(Db& db, const std::string& entity_type, const std::string& entity_id,
                   const std::string& action);
void record_audit(Db& db, const std::string& kind, const std::string& entity_type,
                  const std::string& entity_id, const std::string& user_id, const json& details);

}  // namespace qimo
