// A customer's account ("كشف حساب"): every order (debit), every payment
// (credit), a cancelled order's value (credit) and money paid back to the
// customer (debit), with a running balance, and what each customer owes.
#pragma once

#include "api.h"

namespace qimo {

// What the customer owes: the total of their orders that are not cancelled
// less what was paid on them, as a SQL expression over the customer's id
// column `customer_column`.
std::string balance_owed_sql(const std::string& customer_column);

void register_statements(Api& api);

}  // namespace qimo
