// Management reports and the dashboard summary, computed from the records.
#pragma once

#include "api.h"

namespace qimo {

void register_reports(Api& api);

}  // namespace qimo
