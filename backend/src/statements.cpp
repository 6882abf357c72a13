#include "statements.h"

#include <algorithm>

#include "clock.h"
#include "finance.h"
#include "query_params.h"

namespace qimo {

namespace {

struct Line {
  std::string date, kind, reference;
  std::int64_t debit = 0, credit = 0;
  int order = 0;  // keeps an order's own lines in a sensible order on the same instant
};

std::vector<Line> account_lines(Db& db, const std::string& customer_id) {
  std::vector<Line> lines;
  {
    auto stmt = db.query(
        "SELECT order_number, created_at, total_amount_piastres, status, cancelled_at, "
        "paid_amount_piastres FROM orders WHERE customer_id = ?",
        customer_id);
    while (stmt.step()) {
      lines.push_back({stmt.text(1), "ORDER", stmt.text(0), stmt.i64(2), 0, 0});
      if (stmt.text(3) == "CANCELLED") {
        // The cancellation forgives what was not paid; a deposit the shop kept stays paid for.
        std::string at = stmt.opt_text(4).value_or(stmt.text(1));
        lines.push_back({at, "CANCELLATION", stmt.text(0), 0, stmt.i64(2) - stmt.i64(5), 1});
      }
    }
  }
  auto stmt = db.query(
      "SELECT o.order_number, p.created_at, p.amount_piastres, p.method FROM payments p "
      "JOIN orders o ON o.id = p.order_id WHERE o.customer_id = ?",
      customer_id);
  while (stmt.step()) {
    std::int64_t amount = stmt.i64(2);
    if (amount >= 0) {
      lines.push_back({stmt.text(1), "PAYMENT", stmt.text(0), 0, amount, 2});
    } else {
      lines.push_back({stmt.text(1), "REFUND", stmt.text(0), -amount, 0, 3});
    }
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return a.date != b.date ? a.date < b.date : a.order < b.order;
  });
  return lines;
}

Reply statement(Call& call) {
  Db& db = call.db();
  std::string id = call.param(1);
  auto customer = db.query("SELECT name, phone FROM customers WHERE id = ?", id);
  if (!customer.step()) refuse(404, "العميل غير موجود");
  std::string name = customer.text(0), phone = customer.text(1);
  auto [from, to, start, end] = day_range_query(call);

  std::int64_t opening = 0, balance = 0, debits = 0, credits = 0;
  json lines = json::array();
  for (const Line& line : account_lines(db, id)) {
    if (!end.empty() && line.date >= end) break;
    if (line.date < start) {
      opening += line.debit - line.credit;
      balance = opening;
      continue;
    }
    balance += line.debit - line.credit;
    debits += line.debit;
    credits += line.credit;
    lines.push_back({{"date", line.date},
                     {"kind", line.kind},
                     {"reference", line.reference},
                     {"debitEgp", egp(line.debit)},
                     {"creditEgp", egp(line.credit)},
                     {"balanceEgp", egp(balance)},
                     {"debitPiastres", line.debit},
                     {"creditPiastres", line.credit},
                     {"balancePiastres", balance}});
  }
  return Reply{200,
               {{"customerId", id},
                {"customerName", name},
                {"customerPhone", phone},
                {"dateFrom", from ? json(format_date(*from)) : json(nullptr)},
                {"dateTo", to ? json(format_date(*to)) : json(nullptr)},
                {"openingBalanceEgp", egp(opening)},
                {"openingBalancePiastres", opening},
                {"lines", std::move(lines)},
                {"totalDebitEgp", egp(debits)},
                {"totalCreditEgp", egp(credits)},
                {"closingBalanceEgp", egp(balance)},
                {"closingBalancePiastres", balance}}};
}

}  // namespace

std::string balance_owed_sql(const std::string& customer_column) {
  return "COALESCE((SELECT SUM(o.total_amount_piastres - o.paid_amount_piastres) FROM orders o "
         "WHERE o.customer_id = " +
         customer_column + " AND o.status <> 'CANCELLED'), 0)";
}

void register_statements(Api& api) {
  api.get(R"(/api/v1/customers/([^/]+)/statement)", access::kCustomers, statement);
}

}  // namespace qimo
