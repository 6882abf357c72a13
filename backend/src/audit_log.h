// The audit trail as the managers read it: who did what and when, newest
// first, a page at a time.
#pragma once

#include "api.h"

namespace qimo {

void register_audit_log(Api& api);

}  // namespace qimo
