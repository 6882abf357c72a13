// Moving a shop's data from its embedded SQLite file into the shared
// PostgreSQL database: every table, row for row, in one transaction.
#pragma once

#include <string>

namespace qimo {

// Copies the SQLite database at source_path (brought to the current schema
// first) into the new, empty database at target_url, which is migrated to the
// same schema. Refuses a target that already has a schema. Answers the number
// of rows copied.
long long copy_sqlite_to_server(const std::string& source_path, const std::string& target_url);

}  // namespace qimo
