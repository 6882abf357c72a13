/*
 * Answers the treasury's movement list by merging payments, expenses, withdrawals and additions
 * into one signed, time-ordered result. Two optional query dates become a half-open range of
 * timestamps, which is applied to each table before the rows are turned into JSON.
 */
#include "movements.h"

#include "clock.h"
#include "finance.h"

namespace qimo {

namespace {

// Signed amounts: money in is positive, money out negative.
const char* kMovements =
    "SELECT p.created_at, CASE WHEN p.amount_piastres < 0 THEN 'REFUND' ELSE 'COLLECTION' END, "
    "p.method, p.amount_piastres, o.order_number, c.name, p.cash_session_id FROM payments p "
    "JOIN orders o ON o.id = p.order_id JOIN customers c ON c.id = o.customer_id "
    "WHERE p.created_at >= ? AND p.created_at < ? "
    "UNION ALL SELECT incurred_at, 'EXPENSE', payment_method, -amount_piastres, category, "
    "description, cash_session_id FROM expenses WHERE incurred_at >= ? AND incurred_at < ? "
    "UNION ALL SELECT withdrawn_at, 'WITHDRAWAL', payment_method, -amount_piastres, '', reason, "
    "cash_session_id FROM owner_withdrawals WHERE withdrawn_at >= ? AND withdrawn_at < ? "
    "UNION ALL SELECT created_at, 'ADDITION', payment_method, amount_piastres, '', reason, "
    "cash_session_id FROM manual_additions WHERE created_at >= ? AND created_at < ? "
    "ORDER BY 1";

// Turns a local date into a timestamp limit. An end date moves on one day because the query
// compares with <: 2024-03-31 becomes local midnight of 2024-04-01, so the whole last day counts.
// Without an end date, "9999" sorts after timestamps of any earlier year. A malformed date is
// refused with 400.
std::string bound(Call& call, const char* name, bool end) {
  auto text = call.query(name);
  if (!text || text->empty()) return end ? "9999" : "";
  auto date = parse_date(*text);
  if (!date) refuse(400, std::string("التاريخ ") + name + " يجب أن يكون بالصيغة YYYY-MM-DD");
  return local_midnight_iso(end ? add_days(*date, 1) : *date);
}

}  // namespace

void register_movements(Api& api) {
  api.get("/api/v1/treasury/movements", access::kFinances, [](Call& call) {
    std::string from = bound(call, "dateFrom", false), to = bound(call, "dateTo", true);
    json items = json::array();
    // One from/to pair for each SELECT of the union, in order; another branch with its own range
    // needs another pair here.
    auto stmt = call.db().query(kMovements, from, to, from, to, from, to, from, to);
    while (stmt.step()) {
      items.push_back(
          {{"date", stmt.text(0)},
           {"kind", stmt.text(1)},
           {"paymentMethod", stmt.text(2)},
           {"amountPiastres", stmt.i64(3)},
           {"amountEgp", egp(stmt.i64(3))},
           {"reference", stmt.text(4)},
           {"description", stmt.text(5)},
           {"cashSessionId", stmt.opt_text(6) ? json(*stmt.opt_text(6)) : json(nullptr)}});
    }
    // Counted before the array is moved into the reply.
    auto count = items.size();
    return Reply{200, {{"items", std::move(items)}, {"total", count}}};
  });
}

}  // namespace qimo
