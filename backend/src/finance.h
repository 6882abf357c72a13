// The treasury: order collections and refunds, expenses, owner withdrawals and
// manual additions, the kept balance and its reconciliation.
#pragma once

#include <string>
#include <vector>

#include "api.h"

namespace qimo {

// Display texts of amounts: "12.50 جم", or "12.50" where the screen adds the unit.
std::string egp(std::int64_t piastres);
std::string egp_bare(std::int64_t piastres);

// Records money in (or, negative, back out) for an order; answers the payment's id.
// `by`: the user who handled the money; `shift`: the shift whose drawer it went
// through (see drawer_shift), if any.
std::string record_order_payment(Db& db, const std::string& order_id, std::int64_t amount,
                                 const std::string& method, const std::string& at,
                                 const std::string& by = {},
                                 const std::optional<std::string>& shift = std::nullopt);
struct MethodAmount {
  std::string method;
  std::int64_t piastres;
};
// What the treasury holds for an order, by the method it came in (refunds netted out).
std::vector<MethodAmount> collected_by_method(Db& db, const std::string& order_id);
std::int64_t total_of(const std::vector<MethodAmount>& amounts);
// {"CASH": 25000, ...}: amounts by method as an audit event records them.
json by_method_json(const std::vector<MethodAmount>& amounts);
// Pays back what was collected for a cancelled order, each method through its
// drawer (`named`: the shift the form chose for cash); answers what went back.
std::vector<MethodAmount> refund_order(Db& db, const std::string& order_id, const std::string& at,
                                       const std::string& by = {},
                                       const std::optional<std::string>& named = std::nullopt);
// Takes a deleted order's collections out of the treasury.
void remove_order_payments(Db& db, const std::string& order_id);

struct TreasuryFigures {
  std::int64_t collections, additions, expenses, withdrawals, stored;
  std::int64_t computed() const { return collections + additions - expenses - withdrawals; }
};
// Figures of the movements, all of them or only those paid by one method.
TreasuryFigures treasury_figures(Db& db, const std::string& method = {});

struct ExpenseInput {
  std::string expense_type, category, description, payment_method;
  std::int64_t amount_piastres;
  std::string incurred_at;
};
// The movements of the treasury; `shift` books one to a shift's drawer.
std::string insert_expense(Db& db, const ExpenseInput& input, const std::string& user_id,
                           const std::optional<std::string>& idempotency_key,
                           const std::optional<std::string>& shift = std::nullopt);
std::string insert_withdrawal(Db& db, const std::string& reason, std::int64_t amount,
                              const std::string& method, const std::string& at,
                              const std::string& user_id,
                              const std::optional<std::string>& idempotency_key,
                              const std::optional<std::string>& shift = std::nullopt);
std::string insert_manual_addition(Db& db, const std::string& reason, std::int64_t amount,
                                   const std::string& method, const std::string& at,
                                   const std::string& user_id,
                                   const std::optional<std::string>& idempotency_key,
                                   const std::optional<std::string>& shift = std::nullopt);
// Restates a manual addition (a shift's posted difference settled later); the
// treasury follows the change.
void restate_manual_addition(Db& db, const std::string& id, std::int64_t amount,
                             const std::string& reason);

// Cash paid out may not take the treasury's cash below nothing: refused (409,
// code TREASURY_BELOW_ZERO) with the balance named, unless an administrator
// confirms it (`confirmNegativeBalance: true`), which is audited.
void guard_cash_balance(Call& call, std::int64_t amount, const std::string& method);

void register_finance(Api& api);

}  // namespace qimo
