// The schema's migrations, in order; migration N brings the database to
// version N (PRAGMA user_version).
#pragma once

#include <string_view>
#include <vector>

namespace qimo {

class Db;

const std::vector<std::string_view>& migrations();

// Applies every migration newer than the database, each in its own transaction.
void migrate(Db& db);

}  // namespace qimo
