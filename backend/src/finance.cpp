/*
 * Records the shop's money movements (order payments, expenses, owner withdrawals and manual
 * additions) and keeps a running treasury balance in step with them. The functions that write a
 * movement also shift the stored balance by its signed amount, but open no transaction, so the
 * caller must hold one for row and balance to land together. treasury_figures sums the tables
 * afresh, which feeds both the cash guard and the comparison with the stored balance. The POST
 * handlers validate first, then inside a transaction look for an earlier use of the key, write,
 * remember the key and commit.
 */
#include "finance.h"

#include "cash_sessions.h"
#include "changes.h"
#include "clock.h"
#include "decimal.h"
#include "keys.h"
#include "money.h"

namespace qimo {

namespace {

const std::initializer_list<const char*> kMethods = {"CASH", "BANK_TRANSFER", "INSTAPAY",
                                                     "VODAFONE_CASH"};

// Takes a signed change: money in is positive, money out negative. The addition happens inside the
// UPDATE, so no balance read earlier can be written back stale. The row with id 1 must already
// exist, because an UPDATE creates nothing.
void adjust_treasury(Db& db, std::int64_t delta) {
  if (delta != 0) {
    db.run("UPDATE treasury SET balance_piastres = balance_piastres + ? WHERE id = 1", delta);
  }
}

json expense_json(Db& db, const std::string& id) {
  auto stmt = db.query(
      "SELECT id, expense_type, category, description, amount_piastres, payment_method, "
      "incurred_at, idempotency_key FROM expenses WHERE id = ?",
      id);
  // A null result means no such row; already_recorded relies on it to tell a missing record from a
  // found one.
  if (!stmt.step()) return nullptr;
  return {{"id", stmt.text(0)},
          {"expense_type", stmt.text(1)},
          {"category", stmt.text(2)},
          {"description", stmt.text(3)},
          {"amount_piastres", stmt.i64(4)},
          {"amountEgp", egp(stmt.i64(4))},
          {"payment_method", stmt.text(5)},
          {"incurred_at", stmt.text(6)},
          {"idempotency_key", stmt.opt_text(7).value_or("")}};
}

json withdrawal_json(Db& db, const std::string& id) {
  auto stmt = db.query(
      "SELECT id, reason, amount_piastres, payment_method, withdrawn_at FROM owner_withdrawals "
      "WHERE id = ?",
      id);
  if (!stmt.step()) return nullptr;
  return {{"id", stmt.text(0)},
          {"reason", stmt.text(1)},
          {"amount_piastres", stmt.i64(2)},
          {"amountEgp", egp(stmt.i64(2))},
          {"payment_method", stmt.text(3)},
          {"withdrawn_at", stmt.text(4)}};
}

// Shared by the list and the single lookup, which append their own ORDER BY or WHERE.
// addition_json reads by position, so changing the column order here means changing it there. The
// LEFT JOIN keeps additions whose user row is missing.
const char* kAdditionSelect =
    "SELECT a.id, a.reason, a.amount_piastres, a.payment_method, a.created_at, u.full_name, "
    "u.username FROM manual_additions a LEFT JOIN users u ON u.id = a.added_by";

json addition_json(const Stmt& stmt) {
  // Gives JSON null for a name the join did not find, rather than reading text from a NULL column.
  auto text = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.text(col)); };
  return {{"id", stmt.text(0)},
          {"reason", stmt.text(1)},
          {"amount_piastres", stmt.i64(2)},
          {"amountEgp", egp_bare(stmt.i64(2))},  // the list adds the unit itself
          {"payment_method", stmt.text(3)},
          {"created_at", stmt.text(4)},
          {"added_by_name", text(5)},
          {"added_by_username", text(6)}};
}

json addition_by_id(Db& db, const std::string& id) {
  auto stmt = db.query(std::string(kAdditionSelect) + " WHERE a.id = ?", id);
  if (!stmt.step()) return nullptr;
  return addition_json(stmt);
}

// A repeated write answers the record made the first time.
Reply already_recorded(json record) {
  // The key was used before, but the row it points to can no longer be found, so there is nothing
  // to show and the repeat is refused.
  if (record.is_null()) refuse(409, "تم تسجيل هذه العملية من قبل");
  record["alreadyProcessed"] = true;
  return Reply{200, std::move(record)};
}

// A key is bound to the drawer its form named, when it named one (older
// submissions named none and keep their content).
json with_drawer(json content, const std::optional<std::string>& named) {
  if (named) content["cashSessionId"] = *named;
  return content;
}

// Counterpart of already_recorded: a first write answers 201 with the flag false, a repeat 200
// with it true, and the record has the same shape in both.
Reply recorded(json record) {
  record["alreadyProcessed"] = false;
  return Reply{201, std::move(record)};
}

}  // namespace

std::string egp(std::int64_t piastres) {
  return format_piastres(piastres) + " جم";
}
std::string egp_bare(std::int64_t piastres) {
  return format_piastres(piastres);
}

// The sign of amount decides the direction: 5000 collects and raises the treasury by 5000, while
// -5000 is a refund and lowers it by the same. The caller picks the shift, and the id of the new
// row is returned.
std::string record_order_payment(Db& db, const std::string& order_id, std::int64_t amount,
                                 const std::string& method, const std::string& at,
                                 const std::string& by, const std::optional<std::string>& shift) {
  std::string id = new_id();
  // An empty by is stored as NULL, so a payment without a known user does not carry a blank id.
  db.run(
      "INSERT INTO payments (id, order_id, amount_piastres, method, created_at, created_by) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      id, order_id, amount, method, at, by.empty() ? std::optional<std::string>() : by);
  adjust_treasury(db, amount);
  tag_with_shift(db, "payments", id, shift);
  return id;
}

std::vector<MethodAmount> collected_by_method(Db& db, const std::string& order_id) {
  auto stmt = db.query(
      "SELECT method, SUM(amount_piastres) FROM payments WHERE order_id = ? GROUP BY method "
      "ORDER BY method",
      order_id);
  std::vector<MethodAmount> held;
  while (stmt.step()) {
    // Refunds are negative rows, so the sum is what is still held. CASH rows of 5000, 2000 and
    // -7000 add up to 0 and are left out, which is why refunding an order a second time finds
    // nothing to give back.
    if (stmt.i64(1) > 0) held.push_back({stmt.text(0), stmt.i64(1)});
  }
  return held;
}

std::int64_t total_of(const std::vector<MethodAmount>& amounts) {
  std::int64_t total = 0;
  for (const auto& amount : amounts) total += amount.piastres;
  return total;
}

json by_method_json(const std::vector<MethodAmount>& amounts) {
  // Starting from an object makes an empty list come out as {} instead of null. A method listed
  // twice would keep only its last amount; collected_by_method groups by method, so its result has
  // no such repeats.
  json methods = json::object();
  for (const auto& [method, piastres] : amounts) methods[method] = piastres;
  return methods;
}

// Gives back what is still held by adding an opposite payment for each method and leaving the
// original rows in place. With 7000 in CASH and 3000 by INSTAPAY it writes -7000 and -3000, the
// treasury falls by 10000, and the returned amounts stay positive. The drawer is looked up for by,
// the user making the refund, not for whoever took the payment.
std::vector<MethodAmount> refund_order(Db& db, const std::string& order_id, const std::string& at,
                                       const std::string& by,
                                       const std::optional<std::string>& named) {
  std::vector<MethodAmount> held = collected_by_method(db, order_id);
  for (const auto& [method, amount] : held) {
    record_order_payment(db, order_id, -amount, method, at, by,
                         drawer_shift(db, by, method, named));
  }
  return held;
}

void remove_order_payments(Db& db, const std::string& order_id) {
  // The sum must be read before the rows are deleted, or it would be 0 and the balance would keep
  // the money. It is net of refunds: payments of 7000 and -2000 lower the treasury by 5000. An
  // order without payments changes nothing.
  adjust_treasury(
      db, -db.scalar("SELECT COALESCE(SUM(amount_piastres), 0) FROM payments WHERE order_id = ?",
                     order_id)
               .value_or(0));
  db.run("DELETE FROM payments WHERE order_id = ?", order_id);
}

// The four sums follow the method filter, but stored is one balance across all methods. Comparing
// the two therefore only makes sense for figures taken without a filter.
TreasuryFigures treasury_figures(Db& db, const std::string& method) {
  // Table and column names cannot be bound as SQL parameters, so they are joined into the text.
  // Pass only fixed names, as the calls below do.
  auto sum = [&](const char* table, const char* column) {
    // Refunds are negative payments; stored amounts outside the limits are left out.
    std::string sql = std::string("SELECT COALESCE(SUM(amount_piastres), 0) FROM ") + table +
                      " WHERE (? = '' OR " + column + " = ?) AND " +
                      within("amount_piastres", -kMaxOrderPiastres, kMaxOrderPiastres);
    // The method is bound twice, once to test whether there is a filter at all and once to compare
    // with the column.
    return db.scalar(sql, method, method).value_or(0);
  };
  TreasuryFigures figures{};
  figures.collections = sum("payments", "method");
  figures.additions = sum("manual_additions", "payment_method");
  figures.expenses = sum("expenses", "payment_method");
  figures.withdrawals = sum("owner_withdrawals", "payment_method");
  figures.stored = db.scalar("SELECT balance_piastres FROM treasury WHERE id = 1").value_or(0);
  return figures;
}

// Expects the amount as a positive size and applies the minus sign itself: an expense of 2500
// moves the treasury by -2500. It checks neither the cash balance nor a repeated key, so callers
// do both before calling.
std::string insert_expense(Db& db, const ExpenseInput& input, const std::string& user_id,
                           const std::optional<std::string>& idempotency_key,
                           const std::optional<std::string>& shift) {
  std::string id = new_id();
  db.run(
      "INSERT INTO expenses (id, expense_type, category, description, amount_piastres, "
      "payment_method, incurred_at, created_by, idempotency_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
      "?)",
      id, input.expense_type, input.category, input.description, input.amount_piastres,
      input.payment_method, input.incurred_at, user_id, idempotency_key);
  adjust_treasury(db, -input.amount_piastres);
  tag_with_shift(db, "expenses", id, shift);
  record_change(db, "expenses", id, "INSERT");
  return id;
}

// Follows the same steps as insert_expense, with the same duties left to the caller, but the time
// comes in as its own argument.
std::string insert_withdrawal(Db& db, const std::string& reason, std::int64_t amount,
                              const std::string& method, const std::string& at,
                              const std::string& user_id,
                              const std::optional<std::string>& idempotency_key,
                              const std::optional<std::string>& shift) {
  std::string id = new_id();
  db.run(
      "INSERT INTO owner_withdrawals (id, reason, amount_piastres, payment_method, withdrawn_at, "
      "created_by, idempotency_key) VALUES (?, ?, ?, ?, ?, ?, ?)",
      id, reason, amount, method, at, user_id, idempotency_key);
  adjust_treasury(db, -amount);
  tag_with_shift(db, "owner_withdrawals", id, shift);
  record_change(db, "owner_withdrawals", id, "INSERT");
  return id;
}

std::string insert_manual_addition(Db& db, const std::string& reason, std::int64_t amount,
                                   const std::string& method, const std::string& at,
                                   const std::string& user_id,
                                   const std::optional<std::string>& idempotency_key,
                                   const std::optional<std::string>& shift) {
  std::string id = new_id();
  // added_by comes before created_at in this column list, so user_id is bound before at, the
  // reverse of the withdrawal insert.
  db.run(
      "INSERT INTO manual_additions (id, reason, amount_piastres, payment_method, added_by, "
      "created_at, idempotency_key) VALUES (?, ?, ?, ?, ?, ?, ?)",
      id, reason, amount, method, user_id, at, idempotency_key);
  // Money coming in, so the amount is added as it stands, unlike expenses and withdrawals.
  adjust_treasury(db, amount);
  tag_with_shift(db, "manual_additions", id, shift);
  record_change(db, "manual_additions", id, "INSERT");
  return id;
}

void restate_manual_addition(Db& db, const std::string& id, std::int64_t amount,
                             const std::string& reason) {
  // Read before the UPDATE, because afterwards the old amount is gone and the difference would be
  // 0.
  std::int64_t before =
      db.scalar("SELECT amount_piastres FROM manual_additions WHERE id = ?", id).value_or(0);
  db.run("UPDATE manual_additions SET amount_piastres = ?, reason = ? WHERE id = ?", amount, reason,
         id);
  // Only the difference moves the balance: restating 5000 as 3000 takes off 2000. If just the
  // reason changed, the balance is left alone but the change is still recorded.
  adjust_treasury(db, amount - before);
  record_change(db, "manual_additions", id, "UPDATE");
}

// Must run before the new row is inserted, since the balance is summed from the tables and would
// otherwise count the amount twice. It returns normally when the payment may go ahead and refuses
// when it may not. Methods other than CASH pass unchecked.
void guard_cash_balance(Call& call, std::int64_t amount, const std::string& method) {
  if (method != "CASH") return;
  Db& db = call.db();
  // Uses the summed CASH figures because the stored balance mixes all methods, and money in the
  // bank cannot cover a cash payment.
  std::int64_t balance = treasury_figures(db, "CASH").computed();
  // Spending down to exactly zero is allowed: with 1000 in cash, 1000 passes and 1001 goes on to
  // the confirmation check.
  if (balance - amount >= 0) return;
  const json& body = call.body();
  // A missing field counts as not confirmed; testing for it first means field::boolean only sees a
  // field that was sent.
  bool confirmed = body.contains("confirmNegativeBalance") &&
                   field::boolean(body, "confirmNegativeBalance", "تأكيد الصرف بالسالب");
  // Confirmation alone is not enough, the user must also be an ADMIN. The override is audited with
  // the balance before the payment, within the transaction the caller has open.
  if (confirmed && call.user().has_any({"ADMIN"})) {
    record_audit(db, "TREASURY_BELOW_ZERO", "treasury", "CASH", call.user().id,
                 {{"balancePiastres", balance}, {"amountPiastres", amount}});
    return;
  }
  refuse_coded(409, "TREASURY_BELOW_ZERO",
               "الرصيد النقدي بالخزينة " + egp(balance) + " لا يكفي لصرف " + egp(amount) +
                   "؛ سجّل أولاً المبلغ الذي دخل الخزينة، أو يؤكد مدير النظام الصرف بالسالب");
}

void register_finance(Api& api) {
  api.get(
      "/api/v1/expenses", access::kFinances,
      [](Call& call) {
        json items = json::array();
        // Ids are gathered first and the inner block ends that statement before expense_json runs
        // a query of its own for each row. Ordering by rowid as well puts the later insert first
        // when two rows share a time.
        std::vector<std::string> ids;
        {
          auto stmt =
              call.db().query("SELECT id FROM expenses ORDER BY incurred_at DESC, rowid DESC");
          while (stmt.step()) ids.push_back(stmt.text(0));
        }
        for (const auto& id : ids) items.push_back(expense_json(call.db(), id));
        // Taken before items is moved into the reply, since a moved-from array no longer gives a
        // dependable size.
        auto count = items.size();
        return Reply{200, {{"items", std::move(items)}, {"total", count}}};
      },
      Reuse::kUntilNextWrite);

  api.post("/api/v1/expenses", access::kFinances, [](Call& call) {
    const json& body = call.body();
    Db& db = call.db();
    auto key = key_field(body);
    ExpenseInput input;
    input.expense_type = field::code(body, "expenseType", "نوع المصروف", {"FIXED", "VARIABLE"});
    input.category = field::text(body, "category", "بند الصرف");
    // size() counts bytes, not letters. An Arabic letter takes two bytes in UTF-8, so 60 allows
    // about 30 of them.
    if (input.category.size() > 60) refuse(400, "بند الصرف: قيمة غير صالحة");
    input.amount_piastres = field::money(body, "amount", "المبلغ المدفوع", false);
    input.payment_method = field::code(body, "paymentMethod", "طريقة الدفع", kMethods);
    input.description = field::text(body, "description", "البيان / ملاحظات الصرف");
    input.incurred_at = now_iso();
    auto named = named_drawer(body);
    // The time is left out of the keyed content because it differs on each attempt, and a retry
    // has to present the same content as the first.
    KeyedWrite write(key, "expenses",
                     with_drawer({{"expenseType", input.expense_type},
                                  {"category", input.category},
                                  {"amount", input.amount_piastres},
                                  {"paymentMethod", input.payment_method},
                                  {"description", input.description}},
                                 named));
    Transaction tx(db);
    // Has to come before the cash guard. With 1000 in cash and an expense of 800, a retry would
    // see only 200 left and be refused, although the first attempt went through.
    if (auto id = write.earlier(db)) return already_recorded(expense_json(db, *id));
    guard_cash_balance(call, input.amount_piastres, input.payment_method);
    std::string id = insert_expense(db, input, call.user().id, key,
                                    drawer_shift(db, call.user().id, input.payment_method, named));
    // Remembered before the commit so that the key and the expense are saved together; a key saved
    // apart could let a retry record the expense twice.
    write.remember(db, id, call.user().id);
    tx.commit();
    // Read back from the table, so the first answer and a later repeat are built from the same
    // stored row.
    return recorded(expense_json(db, id));
  });

  api.get(
      "/api/v1/owner-withdrawals", access::kFinances,
      [](Call& call) {
        json items = json::array();
        std::vector<std::string> ids;
        {
          auto stmt = call.db().query(
              "SELECT id FROM owner_withdrawals ORDER BY withdrawn_at DESC, rowid DESC");
          while (stmt.step()) ids.push_back(stmt.text(0));
        }
        for (const auto& id : ids) items.push_back(withdrawal_json(call.db(), id));
        auto count = items.size();
        return Reply{200, {{"items", std::move(items)}, {"total", count}}};
      },
      Reuse::kUntilNextWrite);

  api.post("/api/v1/owner-withdrawals", access::kFinances, [](Call& call) {
    const json& body = call.body();
    Db& db = call.db();
    auto key = key_field(body);
    std::int64_t amount = field::money(body, "amount", "المبلغ المسحوب", false);
    std::string method = field::code(body, "paymentMethod", "طريقة السحب", kMethods);
    std::string reason = field::text(body, "reason", "سبب السحب");
    auto named = named_drawer(body);
    KeyedWrite write(
        key, "owner_withdrawals",
        with_drawer({{"amount", amount}, {"paymentMethod", method}, {"reason", reason}}, named));
    Transaction tx(db);
    if (auto id = write.earlier(db)) return already_recorded(withdrawal_json(db, *id));
    // Checked after the repeat lookup and before the insert, for the same reasons as with
    // expenses.
    guard_cash_balance(call, amount, method);
    std::string id = insert_withdrawal(db, reason, amount, method, now_iso(), call.user().id, key,
                                       drawer_shift(db, call.user().id, method, named));
    write.remember(db, id, call.user().id);
    tx.commit();
    return recorded(withdrawal_json(db, id));
  });

  api.get(
      "/api/v1/treasury/manual-additions", access::kFinances,
      [](Call& call) {
        json items = json::array();
        // One query is enough here, as the join already brings every column addition_json needs.
        auto stmt = call.db().query(std::string(kAdditionSelect) +
                                    " ORDER BY a.created_at DESC, a.rowid DESC");
        while (stmt.step()) items.push_back(addition_json(stmt));
        auto count = items.size();
        return Reply{200, {{"items", std::move(items)}, {"total", count}}};
      },
      Reuse::kUntilNextWrite);

  api.post("/api/v1/treasury/manual-addition", access::kFinances, [](Call& call) {
    const json& body = call.body();
    Db& db = call.db();
    auto key = key_field(body);
    std::int64_t amount = field::money(body, "amount", "المبلغ المودع", false);
    std::string method = field::code(body, "paymentMethod", "طريقة الإيداع", kMethods);
    std::string reason = field::text(body, "reason", "سبب الإضافة");
    auto named = named_drawer(body);
    KeyedWrite write(
        key, "manual_additions",
        with_drawer({{"amount", amount}, {"paymentMethod", method}, {"reason", reason}}, named));
    Transaction tx(db);
    if (auto id = write.earlier(db)) return already_recorded(addition_by_id(db, *id));
    // No cash guard on this path, because an addition can only raise the balance.
    std::string id = insert_manual_addition(db, reason, amount, method, now_iso(), call.user().id,
                                            key, drawer_shift(db, call.user().id, method, named));
    write.remember(db, id, call.user().id);
    tx.commit();
    return recorded(addition_by_id(db, id));
  });

  // Shows the balance summed from the records next to the one kept by adjust_treasury, so that
  // drift between the two becomes visible. It only reports and corrects neither.
  api.get("/api/v1/treasury/actual-balance", access::kFinances, [](Call& call) {
    TreasuryFigures f = treasury_figures(call.db());
    std::int64_t computed = f.computed();
    // The discrepancy is stored minus computed: 9500 stored against 9000 computed gives 500, and a
    // negative value means the stored balance is too low for the records. A stored amount outside
    // the limits in treasury_figures also shows up here, since the sums leave it out.
    return Reply{200,
                 {{"actualBalanceEgp", egp(computed)},
                  {"actualBalancePiastres", computed},
                  {"breakdown",
                   {{"totalCollectionsEgp", egp(f.collections)},
                    {"totalManualAdditionsEgp", egp(f.additions)},
                    {"totalExpensesEgp", egp(f.expenses)},
                    {"totalOwnerWithdrawalsEgp", egp(f.withdrawals)}}},
                  {"reconciliation",
                   {{"matches", computed == f.stored},
                    {"computedBalanceEgp", egp(computed)},
                    {"storedBalanceEgp", egp(f.stored)},
                    {"discrepancyEgp", egp(f.stored - computed)}}}}};
  });
}

}  // namespace qimo
