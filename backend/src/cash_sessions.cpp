/*
 * Opens and closes cashiers' shifts, picks the shift a money movement is booked to, and works out
 * what a drawer should hold. No running total is kept: movements carry a cash_session_id, and
 * figures_of sums the tagged rows whenever a shift is shown or closed. Closing stores the expected
 * cash, the count and their difference, and posts a non-zero difference as a manual addition whose
 * id the shift keeps, so that later sums can leave it out. A queued cash payment placed in a
 * closed shift restates those stored figures. Opening and closing each need an idempotency key.
 */
#include "cash_sessions.h"

#include <map>

#include "changes.h"
#include "clock.h"
#include "finance.h"
#include "keys.h"

namespace qimo {

namespace {

const Access kShiftLeads{false, {"ADMIN", "MANAGER"}};
// Whoever records money in or out of a drawer.
const Access kDrawerReaders{false, {"ADMIN", "ACCOUNTANT", "CASHIER", "MANAGER"}};

const char* const kMethods[] = {"CASH", "VODAFONE_CASH", "INSTAPAY", "BANK_TRANSFER"};

// Guards the table name that tag_with_shift splices into its UPDATE, since a table name cannot be
// bound as a parameter. A new kind of movement needs its table here and a sum in figures_of;
// without the first its rows stay untagged and no error is raised.
bool is_movement_table(std::string_view table) {
  return table == "payments" || table == "expenses" || table == "owner_withdrawals" ||
         table == "manual_additions";
}

std::optional<std::string> open_shift_of(Db& db, const std::string& user_id) {
  return db.scalar_text("SELECT id FROM cash_sessions WHERE user_id = ? AND closed_at IS NULL",
                        user_id);
}

// One cash_sessions row with its user's name, amounts in integer piastres. The optional figures
// are empty until close_shift fills them; difference_movement_id stays empty after the close as
// well when the count matched.
struct Shift {
  std::string id, user_id, user_name, opened_at;
  std::optional<std::string> closed_at, note, difference_movement_id;
  std::int64_t number = 0, opening = 0;
  std::optional<std::int64_t> counted, expected, difference;
};

std::optional<Shift> load_shift(Db& db, const std::string& id) {
  auto stmt = db.query(
      "SELECT s.id, s.number, s.user_id, COALESCE(u.full_name, u.username, ''), "
      "s.opening_cash_piastres, s.opened_at, s.closed_at, s.counted_cash_piastres, "
      "s.expected_cash_piastres, s.difference_piastres, s.close_note, s.difference_movement_id "
      "FROM cash_sessions s LEFT JOIN users u ON u.id = s.user_id WHERE s.id = ?",
      id);
  if (!stmt.step()) return std::nullopt;
  // Keeps NULL apart from zero: a drawer not yet counted is not a drawer counted at 0, and
  // shift_json answers the two differently.
  auto opt_i64 = [&](int col) {
    return stmt.is_null(col) ? std::nullopt : std::optional<std::int64_t>(stmt.i64(col));
  };
  Shift shift;
  shift.id = stmt.text(0);
  shift.number = stmt.i64(1);
  shift.user_id = stmt.text(2);
  shift.user_name = stmt.text(3);
  shift.opening = stmt.i64(4);
  shift.opened_at = stmt.text(5);
  shift.closed_at = stmt.opt_text(6);
  shift.counted = opt_i64(7);
  shift.expected = opt_i64(8);
  shift.difference = opt_i64(9);
  shift.note = stmt.opt_text(10);
  shift.difference_movement_id = stmt.opt_text(11);
  return shift;
}

// What moved through one payment method during the shift.
struct MethodTotals {
  std::int64_t in = 0, out = 0;
};

// The shift's movements, without the difference recorded at its close.
struct ShiftFigures {
  std::map<std::string, MethodTotals> by_method;
  std::int64_t collections = 0, refunds = 0, expenses = 0, withdrawals = 0, additions = 0;
  std::int64_t orders = 0;
  // What the shift added to its drawer, without the opening cash: 50000 in and 10000 out give
  // 40000. Other methods put nothing in the drawer.
  std::int64_t cash_net() const {
    auto it = by_method.find("CASH");
    return it == by_method.end() ? 0 : it->second.in - it->second.out;
  }
};

ShiftFigures figures_of(Db& db, const Shift& shift) {
  ShiftFigures f;
  {
    // The sign of a payment tells a collection from a refund. Cash rows of 50000, 20000 and -10000
    // give 70000 in and 10000 out, so both can be reported and not just the net of 60000.
    auto stmt = db.query(
        "SELECT method, COALESCE(SUM(CASE WHEN amount_piastres > 0 THEN amount_piastres ELSE 0 "
        "END), 0), COALESCE(SUM(CASE WHEN amount_piastres < 0 THEN -amount_piastres ELSE 0 END), "
        "0) FROM payments WHERE cash_session_id = ? GROUP BY method",
        shift.id);
    while (stmt.step()) {
      MethodTotals& m = f.by_method[stmt.text(0)];
      m.in += stmt.i64(1);
      m.out += stmt.i64(2);
      f.collections += stmt.i64(1);
      f.refunds += stmt.i64(2);
    }
  }
  // Leaves out the difference movement by its id. It is posted with the shift's own id, so
  // counting it would pull the cash net towards the count and hide the shortage or surplus it
  // records.
  auto by_method = [&](const std::string& sql, bool money_in, std::int64_t& total) {
    auto stmt = db.query(sql, shift.id, shift.difference_movement_id.value_or(""));
    while (stmt.step()) {
      MethodTotals& m = f.by_method[stmt.text(0)];
      (money_in ? m.in : m.out) += stmt.i64(1);
      total += stmt.i64(1);
    }
  };
  by_method(
      "SELECT payment_method, SUM(amount_piastres) FROM expenses WHERE cash_session_id = ? AND "
      "id <> ? GROUP BY payment_method",
      false, f.expenses);
  by_method(
      "SELECT payment_method, SUM(amount_piastres) FROM owner_withdrawals WHERE cash_session_id = "
      "? AND id <> ? GROUP BY payment_method",
      false, f.withdrawals);
  by_method(
      "SELECT payment_method, SUM(amount_piastres) FROM manual_additions WHERE cash_session_id = "
      "? AND id <> ? GROUP BY payment_method",
      true, f.additions);
  // Orders carry no shift here; they are counted by who created them and when, with both ends of
  // the shift included. The times are compared as text, so they must share one sortable format.
  f.orders = db.scalar(
                   "SELECT COUNT(*) FROM orders WHERE created_by = ? AND created_at >= ? AND "
                   "(? = '' OR created_at <= ?)",
                   shift.user_id, shift.opened_at, shift.closed_at.value_or(""),
                   shift.closed_at.value_or(""))
                 .value_or(0);
  return f;
}

const char* const kChooseDrawer =
    "توجد أكثر من وردية مفتوحة؛ اختر الوردية التي خرج منها المبلغ أو دخل إليها";

std::string difference_reason(const Shift& shift, std::int64_t difference) {
  return std::string(difference < 0 ? "عجز" : "زيادة") + " الوردية رقم " +
         std::to_string(shift.number) + " عند الإغلاق";
}

// Cash that reached a closed shift's drawer before its count (a queued sale
// sent after the close): the drawer should have held it, so what was posted as
// a surplus was this money. The difference and its treasury movement are
// restated; the treasury, which gains the payment, loses the surplus.
void settle_closed_shift(Db& db, const Shift& shift, std::int64_t amount,
                         const std::string& user_id) {
  // The count stands and the expectation moves. With 60000 expected and 65000 counted the surplus
  // was 5000; a late payment of 5000 makes 65000 expected and a difference of 0. A negative
  // amount, a late refund, lowers the expectation instead.
  std::int64_t expected = shift.expected.value_or(0) + amount;
  std::int64_t difference = shift.counted.value_or(0) - expected;
  std::optional<std::string> movement = shift.difference_movement_id;
  // A posted movement is restated, not joined by a second one: the shift keeps a single id, and
  // figures_of leaves out just that one. With none posted the count had matched, so a late 5000
  // becomes a shortage of 5000 and posts the first.
  if (movement) {
    restate_manual_addition(db, *movement, difference, difference_reason(shift, difference));
  } else if (difference != 0) {
    movement = insert_manual_addition(db, difference_reason(shift, difference), difference, "CASH",
                                      now_iso(), user_id, std::nullopt, shift.id);
  }
  db.run(
      "UPDATE cash_sessions SET expected_cash_piastres = ?, difference_piastres = ?, "
      "difference_movement_id = ? WHERE id = ?",
      expected, difference, movement, shift.id);
  record_audit(db, "CASH_SESSION_SETTLED_LATE", "cash_sessions", shift.id, user_id,
               {{"amountPiastres", amount},
                {"expectedCashPiastres", expected},
                {"differencePiastres", difference},
                {"previousDifferencePiastres", shift.difference.value_or(0)}});
}

// The shift as the screens and the Z report read it. An open shift shows
// what the drawer should hold now; a closed one what was settled at its close.
json shift_json(Db& db, const Shift& shift) {
  ShiftFigures f = figures_of(db, shift);
  // An open shift is worked out on each reading: opening cash of 20000 with 50000 cash in and
  // 10000 out gives 60000. A closed one answers the stored figure.
  std::int64_t expected = shift.expected.value_or(shift.opening + f.cash_net());
  json methods = json::object();
  for (const char* method : kMethods) f.by_method[method];  // every method, zero when unused
  for (const auto& [method, totals] : f.by_method) {
    methods[method] = {{"inEgp", egp(totals.in)},
                       {"outEgp", egp(totals.out)},
                       {"netEgp", egp(totals.in - totals.out)},
                       {"netPiastres", totals.in - totals.out},
                       {"countsInDrawer", method == "CASH"}};
  }
  json answer = {{"id", shift.id},
                 {"number", shift.number},
                 {"userId", shift.user_id},
                 {"userName", shift.user_name},
                 {"status", shift.closed_at ? "CLOSED" : "OPEN"},
                 {"openedAt", shift.opened_at},
                 {"closedAt", shift.closed_at ? json(*shift.closed_at) : json(nullptr)},
                 {"note", shift.note ? json(*shift.note) : json(nullptr)},
                 {"openingCashEgp", egp(shift.opening)},
                 {"openingCashPiastres", shift.opening},
                 {"expectedCashEgp", egp(expected)},
                 {"expectedCashPiastres", expected},
                 {"byMethod", std::move(methods)},
                 {"ordersCount", f.orders},
                 {"collectionsEgp", egp(f.collections)},
                 {"collectionsPiastres", f.collections},
                 {"refundsEgp", egp(f.refunds)},
                 {"refundsPiastres", f.refunds},
                 {"expensesEgp", egp(f.expenses)},
                 {"expensesPiastres", f.expenses},
                 {"withdrawalsEgp", egp(f.withdrawals)},
                 {"additionsEgp", egp(f.additions)}};
  // The sign follows the count: 59000 counted against 60000 expected gives -1000 and SHORT. The
  // subtraction serves a counted row that has no stored difference.
  if (shift.counted) {
    std::int64_t difference = shift.difference.value_or(*shift.counted - expected);
    answer["countedCashEgp"] = egp(*shift.counted);
    answer["countedCashPiastres"] = *shift.counted;
    answer["differenceEgp"] = egp(difference);
    answer["differencePiastres"] = difference;
    answer["differenceKind"] = difference < 0 ? "SHORT" : difference > 0 ? "OVER" : "NONE";
  } else {
    answer["countedCashEgp"] = nullptr;
    answer["differenceEgp"] = nullptr;
  }
  return answer;
}

json shift_json(Db& db, const std::string& id) {
  auto shift = load_shift(db, id);
  if (!shift) refuse(404, "الوردية غير موجودة");
  return shift_json(db, *shift);
}

bool leads_shifts(const SignedIn& user) {
  return user.has_any(kShiftLeads.roles);
}

Reply open_shift(Call& call) {
  const json& body = call.body();
  Db& db = call.db();
  auto key = key_field(body);
  if (!key) refuse(400, "مفتاح منع التكرار مطلوب لفتح الوردية");
  std::int64_t opening = field::money(body, "openingCash", "النقدية الافتتاحية بالدرج", true);
  const std::string& user_id = call.user().id;
  KeyedWrite write(key, "cash_sessions", {{"openingCash", opening}, {"userId", user_id}});
  Transaction tx(db);
  // Has to come before the test for an open shift: a repeated request would otherwise find the
  // shift its first attempt opened and be refused with 409.
  if (auto earlier = write.earlier(db)) {
    json shift = shift_json(db, *earlier);
    shift["alreadyProcessed"] = true;
    return Reply{200, std::move(shift)};
  }
  if (auto open = open_shift_of(db, user_id)) {
    auto number = db.scalar("SELECT number FROM cash_sessions WHERE id = ?", *open).value_or(0);
    refuse(409, "لديك وردية مفتوحة بالفعل (رقم " + std::to_string(number) +
                    ")؛ أغلقها أولاً قبل فتح وردية جديدة");
  }
  std::string id = new_id();
  // Numbers run across all users, one above the highest so far, and the first shift gets 1.
  std::int64_t number =
      db.scalar("SELECT COALESCE(MAX(number), 0) + 1 FROM cash_sessions").value_or(1);
  db.run(
      "INSERT INTO cash_sessions (id, number, user_id, opening_cash_piastres, opened_at) "
      "VALUES (?, ?, ?, ?, ?)",
      id, number, user_id, opening, now_iso());
  record_audit(db, "CASH_SESSION_OPENED", "cash_sessions", id, user_id,
               {{"openingCashPiastres", opening}});
  // Recorded before the commit so that the key and the shift are kept together; a key without its
  // shift would point a retry at nothing.
  write.remember(db, id, user_id);
  tx.commit();
  json shift = shift_json(db, id);
  shift["alreadyProcessed"] = false;
  return Reply{201, std::move(shift)};
}

Reply close_shift(Call& call) {
  const json& body = call.body();
  Db& db = call.db();
  std::string id = call.param(1);
  auto key = key_field(body);
  if (!key) refuse(400, "مفتاح منع التكرار مطلوب لإغلاق الوردية");
  std::int64_t counted = field::money(body, "countedCash", "النقدية المعدودة بالدرج", true);
  std::string note = field::text_or(body, "note", "");
  if (note.size() > 500) refuse(400, "الملاحظات أطول من المسموح");
  KeyedWrite write(key, "cash_session_close",
                   {{"sessionId", id}, {"countedCash", counted}, {"note", note}});
  Transaction tx(db);
  // A repeated close is answered here, since the closed test further down would refuse it with
  // 409.
  if (write.earlier(db)) {
    json shift = shift_json(db, id);
    shift["alreadyProcessed"] = true;
    return Reply{200, std::move(shift)};
  }
  auto shift = load_shift(db, id);
  if (!shift) refuse(404, "الوردية غير موجودة");
  if (shift->user_id != call.user().id && !leads_shifts(call.user())) {
    refuse(403, "لا يمكنك إغلاق وردية مستخدم آخر");
  }
  if (shift->closed_at) refuse(409, "هذه الوردية مغلقة بالفعل");

  // Worked out before the difference is posted, so the sum holds the shift's real movements.
  // Opening cash of 20000 and a cash net of 40000 expect 60000; a count of 59000 then gives -1000,
  // a shortage.
  std::int64_t expected = shift->opening + figures_of(db, *shift).cash_net();
  std::int64_t difference = counted - expected;
  std::string now = now_iso();
  std::optional<std::string> movement;
  if (difference != 0) {
    // The treasury follows the drawer: a shortage takes money out, a surplus adds it.
    movement = insert_manual_addition(db, difference_reason(*shift, difference), difference, "CASH",
                                      now, call.user().id, std::nullopt, id);
  }
  // Stores the figures as they stood at the count. From here on shift_json reads them and does not
  // work them out again, so a later change to the shift's cash has to update them, as
  // settle_closed_shift does.
  db.run(
      "UPDATE cash_sessions SET closed_at = ?, counted_cash_piastres = ?, "
      "expected_cash_piastres = ?, difference_piastres = ?, close_note = ?, "
      "difference_movement_id = ? WHERE id = ?",
      now, counted, expected, difference, note, movement, id);
  record_audit(db, "CASH_SESSION_CLOSED", "cash_sessions", id, call.user().id,
               {{"countedCashPiastres", counted},
                {"expectedCashPiastres", expected},
                {"differencePiastres", difference}});
  write.remember(db, id, call.user().id);
  tx.commit();
  json answer = shift_json(db, id);
  answer["alreadyProcessed"] = false;
  return Reply{200, std::move(answer)};
}

}  // namespace

// Goes from the most explicit answer to the weakest guess. The user's own open shift takes a
// movement of any method, while the fallback to somebody else's drawer is for CASH alone.
std::optional<std::string> drawer_shift(Db& db, const std::string& user_id,
                                        const std::string& method,
                                        const std::optional<std::string>& named,
                                        WhenUnsure unsure) {
  if (named && named->empty()) return std::nullopt;  // the shop's safe, outside every drawer
  if (named) {
    // A closed drawer has already been counted, so new money may not be booked to it by name. The
    // named shift may be another user's, as when a manager pays at a cashier's counter.
    if (!db.scalar("SELECT 1 FROM cash_sessions WHERE id = ? AND closed_at IS NULL", *named)) {
      refuse(409, "الوردية المختارة ليست مفتوحة؛ اختر وردية مفتوحة");
    }
    return named;
  }
  if (!user_id.empty()) {
    if (auto own = open_shift_of(db, user_id)) return own;
  }
  if (method != "CASH") return std::nullopt;
  std::vector<std::string> open;
  // Two rows are enough to tell a single open shift from several. With none open the movement goes
  // to no shift, and nothing is asked even under kAsk.
  auto stmt = db.query("SELECT id FROM cash_sessions WHERE closed_at IS NULL LIMIT 2");
  while (stmt.step()) open.push_back(stmt.text(0));
  if (open.size() == 1) return open.front();
  if (open.size() > 1 && unsure == WhenUnsure::kAsk) {
    refuse(409, kChooseDrawer);
  }
  return std::nullopt;
}

std::optional<std::string> named_drawer(const json& body) {
  // Keeps three cases apart for drawer_shift: absent or null lets it choose, an empty string means
  // the safe, and other text is a shift id. Whether that shift is open is tested there, not here.
  auto it = body.find("cashSessionId");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string() || it->get<std::string>().size() > 100) {
    refuse(400, "الوردية: قيمة غير صالحة");
  }
  return it->get<std::string>();
}

void tag_with_shift(Db& db, const char* table, const std::string& id,
                    const std::optional<std::string>& shift) {
  if (!shift || !is_movement_table(table)) return;
  db.run(std::string("UPDATE ") + table + " SET cash_session_id = ? WHERE id = ?", *shift, id);
}

void place_queued_payment(Db& db, const std::string& payment_id, const std::string& user_id,
                          const std::string& sold_at) {
  // Goes by the time of the sale, not of its sending. For a shift from 09:00 to 17:00, a sale at
  // 16:50 sent at 18:00 belongs to it, while one at exactly 17:00 does not. The times compare as
  // text, so sold_at needs the format of opened_at and closed_at.
  auto shift_id = db.scalar_text(
      "SELECT id FROM cash_sessions WHERE user_id = ? AND opened_at <= ? AND "
      "(closed_at IS NULL OR closed_at > ?) ORDER BY opened_at DESC LIMIT 1",
      user_id, sold_at, sold_at);
  // Runs without a match too, writing NULL, so a shift the payment was tagged with earlier does
  // not stay on it.
  db.run("UPDATE payments SET cash_session_id = ? WHERE id = ?", shift_id, payment_id);
  if (!shift_id) return;
  auto shift = load_shift(db, *shift_id);
  auto payment = db.query("SELECT method, amount_piastres FROM payments WHERE id = ?", payment_id);
  // An open shift needs nothing more, because its close will sum the payment just tagged. A
  // payment by another method was no part of the count. That leaves cash in a closed shift, whose
  // stored figures must be restated.
  if (!shift || !shift->closed_at || !payment.step() || payment.text(0) != "CASH") return;
  settle_closed_shift(db, *shift, payment.i64(1), user_id);
}

void register_cash_sessions(Api& api) {
  api.post("/api/v1/cash-sessions", access::kCounter, open_shift);

  // Having no open shift is a normal state here, answered with 200 and null and not with 404.
  api.get("/api/v1/cash-sessions/current", access::kCounter, [](Call& call) {
    auto open = open_shift_of(call.db(), call.user().id);
    return Reply{200, open ? shift_json(call.db(), *open) : json(nullptr)};
  });

  api.get("/api/v1/cash-sessions", kShiftLeads, [](Call& call) {
    // The ids are collected and the statement ended before shift_json runs its own queries for
    // each shift. The total counts the items answered, so it stops at 500 as the list does.
    std::vector<std::string> ids;
    {
      auto stmt = call.db().query(
          "SELECT id FROM cash_sessions ORDER BY opened_at DESC, number DESC LIMIT 500");
      while (stmt.step()) ids.push_back(stmt.text(0));
    }
    json items = json::array();
    for (const auto& id : ids) items.push_back(shift_json(call.db(), id));
    auto count = items.size();
    return Reply{200, {{"items", std::move(items)}, {"total", count}}};
  });

  // The drawers open now, for the forms that ask which drawer money went through.
  api.get("/api/v1/cash-sessions/open", kDrawerReaders, [](Call& call) {
    json items = json::array();
    auto stmt = call.db().query(
        "SELECT s.id, s.number, s.user_id, COALESCE(NULLIF(u.full_name, ''), u.username, ''), "
        "s.opened_at FROM cash_sessions s LEFT JOIN users u ON u.id = s.user_id "
        "WHERE s.closed_at IS NULL ORDER BY s.number");
    while (stmt.step()) {
      items.push_back({{"id", stmt.text(0)},
                       {"number", stmt.i64(1)},
                       {"userId", stmt.text(2)},
                       {"userName", stmt.text(3)},
                       {"openedAt", stmt.text(4)}});
    }
    return Reply{200, {{"items", std::move(items)}}};
  });

  // "current" and "open" fit this pattern as well; their routes are registered ahead of it.
  api.get(R"(/api/v1/cash-sessions/([^/]+))", access::kCounter, [](Call& call) {
    json shift = shift_json(call.db(), call.param(1));
    if (shift["userId"] != call.user().id && !leads_shifts(call.user())) {
      refuse(403, "لا يمكنك عرض وردية مستخدم آخر");
    }
    return Reply{200, std::move(shift)};
  });

  api.post(R"(/api/v1/cash-sessions/([^/]+)/close)", access::kCounter, close_shift);
}

}  // namespace qimo
