// Cashiers' shifts ("الوردية"): opened with the counted cash already in the
// drawer, closed with the counted cash against what the drawer should hold.
// Every money movement a user records while their shift is open belongs to it.
#pragma once

#include <string>

#include "api.h"

namespace qimo {

// The shift whose drawer a movement went through, or none: the shift the form
// named (`cashSessionId`, which must be open), else the user's own open
// shift, else for cash the only open shift. Cash paid by a manager at a
// counter belongs to that counter's drawer, or the drawer's close would show
// a false shortage. With several shifts open and none named, a form that can
// ask is refused (409) so that it asks which drawer; one that cannot (a new
// order's deposit) books to no shift.
enum class WhenUnsure { kAsk, kNoShift };
std::optional<std::string> drawer_shift(Db& db, const std::string& user_id,
                                        const std::string& method,
                                        const std::optional<std::string>& named,
                                        WhenUnsure unsure = WhenUnsure::kAsk);

// The `cashSessionId` a write names, if any; an empty one names the shop's
// safe (money that goes through no drawer, like the owner's capital).
std::optional<std::string> named_drawer(const json& body);

// Books a movement just written (a row of payments, expenses,
// owner_withdrawals or manual_additions) to a shift, when there is one.
void tag_with_shift(Db& db, const char* table, const std::string& id,
                    const std::optional<std::string>& shift);

// A queued sale's payment belongs to the shift the user had open when the sale
// was made at the counter (none when no shift was open then). When that shift
// has closed since, its drawer already held the money at the count: the
// payment settles the difference posted at the close instead of counting twice.
void place_queued_payment(Db& db, const std::string& payment_id, const std::string& user_id,
                          const std::string& sold_at);

void register_cash_sessions(Api& api);

}  // namespace qimo
