// Delivery of the client's queued writes (push) and the change cursor (pull).
#pragma once

#include "api.h"

namespace qimo {

void register_sync(Api& api);

}  // namespace qimo
