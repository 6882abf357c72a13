// Who may talk to the service at all: every request names the service's own
// address as Host, carries no Origin outside the allow-list, and a write sends
// its body as JSON. A page on another web site, or a name rebound to this PC,
// is answered with a refusal before any endpoint runs.
#pragma once

#include <httplib.h>

#include <optional>

#include "api.h"
#include "settings.h"

namespace qimo {

// The refusal for the request, or nothing when it may go on. settings.port is
// the port actually listened on. A CORS preflight is screened by its Host only.
std::optional<ApiError> screen_request(const Settings& settings, const httplib::Request& request);

// True when the origin may send requests: the app origins and the service's own.
bool origin_trusted(const Settings& settings, const std::string& origin);

}  // namespace qimo
