// What a new database starts with: the default materials category, one
// workflow per built-in product type and the administrator's account; and,
// on request, a demo workshop.
#pragma once

#include <string>

#include "db.h"
#include "settings.h"

namespace qimo {

// Seeds an empty database; answers the administrator's password when it was
// generated here (so the caller can show it once), else an empty text.
std::string seed_database(Db& db, const Settings& settings);

// Fills a database that has no customers and no orders yet with a realistic
// workshop. Staff accounts share the given password.
void seed_demo_workshop(Db& db, const std::string& staff_password);

}  // namespace qimo
