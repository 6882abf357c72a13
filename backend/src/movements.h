// Every treasury movement of a period in one list (order collections and
// refunds, expenses, owner withdrawals, manual additions), for the
// treasury's export.
#pragma once

#include "api.h"

namespace qimo {

void register_movements(Api& api);

}  // namespace qimo
