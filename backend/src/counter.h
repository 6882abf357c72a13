// The counter's work on an order after it was taken: collecting what the
// customer still owes, and handing a finished order over.
#pragma once

#include "api.h"

namespace qimo {

void register_counter(Api& api);

}  // namespace qimo
