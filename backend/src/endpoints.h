// Every endpoint of the service, registered on one Api.
#pragma once

#include "api.h"

namespace qimo {

void register_endpoints(Api& api);

}  // namespace qimo
