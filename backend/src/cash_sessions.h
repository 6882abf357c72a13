// Cashiers' shifts ("الوردية"): opened with the counted cash already in the
// drawer, closed with the counted cash against what the drawer should hold.
// Every money movement a user records while their shift is open belongs to it.
#pragma once

#include <string>

#include "api.h"

namespace qimo {

// Marks a movement just written (a row of payments, expenses,
// owner_withdrawals or manual_additions) as part of the user's open shift,
// when they have one. A shop that works without shifts loses nothing.
void tag_with_open_shift(Db& db, const char* table, const std::string& id,
                         const std::string& user_id);

void register_cash_sessions(Api& api);

}  // namespace qimo
