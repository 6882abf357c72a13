// Paying small expenses out of the drawer at the counter: the owner sets how
// much a cashier may pay out at once and for which expense categories; a
// payout is an expense of the cashier's own shift, audited.
#pragma once

#include "api.h"

namespace qimo {

void register_drawer_payouts(Api& api);

}  // namespace qimo
