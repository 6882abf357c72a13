// The shop's own profile: what the receipts print at their head and foot, and
// the text of the message that tells a customer the order is ready.
#pragma once

#include "api.h"

namespace qimo {

// Every field of the profile, empty where unset; the name falls back to the
// shop's name as the receipts printed it before the profile existed.
json shop_profile(Db& db);

// GET /api/v1/settings/shop (anyone signed in), PUT (ADMIN only).
void register_shop_profile(Api& api);

}  // namespace qimo
