#include "reports.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "clock.h"
#include "decimal.h"
#include "finance.h"
#include "money.h"

namespace qimo {

namespace {

// Stored figures outside the limits (written by an older version) are left
// out of every sum, so they can neither overflow it nor make it negative.
const std::string kOrderFigures = " AND " + within("total_amount_piastres", 0, kMaxOrderPiastres) +
                                  " AND " + within("paid_amount_piastres", 0, kMaxOrderPiastres);
const std::string kAliasedOrderFigures =
    " AND " + within("o.total_amount_piastres", 0, kMaxOrderPiastres) + " AND " +
    within("o.paid_amount_piastres", 0, kMaxOrderPiastres);

// A half-open range of stored times: [from, to).
struct Period {
  std::string from, to;
};

Period days(const LocalDate& first, const LocalDate& last) {
  return {local_midnight_iso(first), local_midnight_iso(add_days(last, 1))};
}

Period month_of(const LocalDate& date) {
  LocalDate first = first_of_month(date);
  return {local_midnight_iso(first), local_midnight_iso(add_months(first, 1))};
}

LocalDate date_param(Call& call, const char* name, const LocalDate& fallback) {
  auto text = call.query(name);
  if (!text || text->empty()) return fallback;
  auto date = parse_date(*text);
  if (!date) {
    refuse(400, std::string("التاريخ ") + name + " يجب أن يكون بالصيغة YYYY-MM-DD بين عامي " +
                    std::to_string(kFirstYear) + " و" + std::to_string(kLastYear));
  }
  return *date;
}

// dateFrom and dateTo of the query; this month up to today when absent.
Period requested_period(Call& call) {
  LocalDate today = today_local();
  LocalDate from = date_param(call, "dateFrom", first_of_month(today));
  LocalDate to = date_param(call, "dateTo", today);
  if (local_midnight_iso(from) > local_midnight_iso(to)) {
    refuse(400, "تاريخ البداية يجب ألا يكون بعد تاريخ النهاية");
  }
  return days(from, to);
}

std::int64_t limit_param(Call& call) {
  auto text = call.query("limit");
  if (!text || text->empty()) return 10;
  char* end = nullptr;
  long value = std::strtol(text->c_str(), &end, 10);
  if (*end != '\0' || value < 1 || value > 100) refuse(400, "الحد يجب أن يكون رقماً من 1 إلى 100");
  return value;
}

std::int64_t revenue(Db& db, const Period& period) {
  return db
      .scalar(
          "SELECT COALESCE(SUM(total_amount_piastres), 0) FROM orders WHERE status <> "
          "'CANCELLED' AND created_at >= ? AND created_at < ?" +
              kOrderFigures,
          period.from, period.to)
      .value_or(0);
}

std::int64_t material_cost(Db& db, const Period& period) {
  auto exact = db.scalar(
                     "SELECT COALESCE(SUM(-quantity_scaled * unit_cost_piastres), 0) FROM "
                     "stock_movements WHERE kind IN ('CONSUMED', 'RETURNED') AND created_at >= ? "
                     "AND created_at < ?",
                     period.from, period.to)
                   .value_or(0);
  return divide_round_half_up(exact, 1000);
}

std::int64_t expenses(Db& db, const Period& period) {
  return db
      .scalar(
          "SELECT COALESCE(SUM(amount_piastres), 0) FROM expenses WHERE incurred_at >= ? AND "
          "incurred_at < ? AND " +
              within("amount_piastres", 0, kMaxAmountPiastres),
          period.from, period.to)
      .value_or(0);
}

std::string month_name(const LocalDate& date) {
  static const char* kMonths[] = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                                  "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
  return std::string(kMonths[date.month - 1]) + " " + std::to_string(date.year);
}

json pnl_month(Db& db, const LocalDate& date, std::int64_t& net_out) {
  Period period = month_of(date);
  std::int64_t sales = revenue(db, period), cogs = material_cost(db, period),
               spent = expenses(db, period);
  net_out = sales - cogs - spent;
  return {{"monthStr", month_name(date)}, {"month", format_date(first_of_month(date)).substr(0, 7)},
          {"revenueEgp", egp(sales)},     {"cogsEgp", egp(cogs)},
          {"expensesEgp", egp(spent)},    {"netProfitEgp", egp(net_out)},
          {"netProfitPiastres", net_out}, {"revenuePiastres", sales},
          {"cogsPiastres", cogs},         {"expensesPiastres", spent}};
}

double growth_percent(std::int64_t current, std::int64_t previous) {
  if (previous == 0) return current == 0 ? 0.0 : (current > 0 ? 100.0 : -100.0);
  double change =
      static_cast<double>(current - previous) / std::fabs(static_cast<double>(previous));
  return std::round(change * 1000.0) / 10.0;  // one decimal
}

std::int64_t outstanding(Db& db) {
  return db
      .scalar(
          "SELECT COALESCE(SUM(total_amount_piastres - paid_amount_piastres), 0) FROM orders "
          "WHERE status <> 'CANCELLED' AND total_amount_piastres > paid_amount_piastres" +
          kOrderFigures)
      .value_or(0);
}

// Open jobs by the step they stand at, in workflow order.
json production_stages(Db& db) {
  json stages = json::array();
  auto stmt = db.query(
      "SELECT s.step_name, COUNT(*), MIN(s.step_order) AS first_order FROM production_jobs j "
      "JOIN production_job_steps s ON s.job_id = j.id AND s.step_definition_id = "
      "j.current_step_id WHERE j.status = 'IN_PROGRESS' GROUP BY s.step_name "
      "ORDER BY first_order, s.step_name");
  while (stmt.step()) stages.push_back({{"stage", stmt.text(0)}, {"count", stmt.i64(1)}});
  return stages;
}

// Materials at or under their reorder threshold, the emptiest first.
json stock_alerts(Db& db) {
  struct Alert {
    std::string name, unit;
    std::int64_t quantity, threshold;
  };
  std::vector<Alert> alerts;
  auto stmt = db.query(
      "SELECT name, unit_of_measure, current_quantity_scaled, minimum_stock_threshold_scaled "
      "FROM materials WHERE current_quantity_scaled <= minimum_stock_threshold_scaled "
      "ORDER BY name");
  while (stmt.step()) alerts.push_back({stmt.text(0), stmt.text(1), stmt.i64(2), stmt.i64(3)});
  // quantity / threshold compared without dividing: a / b < c / d  <=>  a * d < c * b.
  std::stable_sort(alerts.begin(), alerts.end(), [](const Alert& a, const Alert& b) {
    auto share = [](const Alert& x) { return x.threshold > 0 ? x.threshold : 1; };
    return static_cast<__int128>(a.quantity) * share(b) <
           static_cast<__int128>(b.quantity) * share(a);
  });
  json list = json::array();
  for (const auto& alert : alerts) {
    list.push_back({{"name", alert.name},
                    {"quantityScaled", alert.quantity},
                    {"thresholdScaled", alert.threshold},
                    {"unit", alert.unit}});
  }
  return list;
}

}  // namespace

void register_reports(Api& api) {
  api.get("/api/v1/reports/monthly-pnl", access::kReports, [](Call& call) {
    LocalDate anchor = date_param(call, "dateTo", today_local());
    std::int64_t current_net = 0, previous_net = 0;
    json current = pnl_month(call.db(), anchor, current_net);
    json previous = pnl_month(call.db(), add_months(first_of_month(anchor), -1), previous_net);
    return Reply{200,
                 {{"currentMonth", current},
                  {"previousMonth", previous},
                  {"growthPercent", growth_percent(current_net, previous_net)}}};
  });

  api.get("/api/v1/reports/cash-flow", access::kReports, [](Call& call) {
    // All collections to date unless a period is asked for.
    Period period{"", "9999"};
    if (call.query("dateFrom") || call.query("dateTo")) period = requested_period(call);
    auto by = [&](const char* method) {
      return call.db()
          .scalar(
              "SELECT COALESCE(SUM(amount_piastres), 0) FROM payments WHERE method = ? AND "
              "created_at >= ? AND created_at < ? AND " +
                  within("amount_piastres", -kMaxOrderPiastres, kMaxOrderPiastres),
              method, period.from, period.to)
          .value_or(0);
    };
    std::int64_t cash = by("CASH"), vodafone = by("VODAFONE_CASH"), insta = by("INSTAPAY"),
                 bank = by("BANK_TRANSFER");
    return Reply{200,
                 {{"byMethod",
                   {{"cashEgp", egp(cash)},
                    {"vodafoneCashEgp", egp(vodafone)},
                    {"instaPayEgp", egp(insta)},
                    {"bankTransferEgp", egp(bank)}}},
                  {"totalCollectedEgp", egp(cash + vodafone + insta + bank)},
                  {"outstandingEgp", egp(outstanding(call.db()))}}};
  });

  api.get("/api/v1/reports/top-products", access::kReports, [](Call& call) {
    Period period = requested_period(call);
    json rows = json::array();
    auto stmt = call.db().query(
        "SELECT i.kind, COUNT(DISTINCT i.order_id), SUM(i.quantity_scaled), "
        "SUM(i.line_total_piastres) AS revenue FROM order_items i JOIN orders o ON o.id = "
        "i.order_id WHERE o.status <> 'CANCELLED' AND o.created_at >= ? AND o.created_at < ? AND " +
            within("i.line_total_piastres", 0, kMaxLinePiastres) + " AND " +
            within("i.quantity_scaled", 0, kMaxLineQuantityScaled) +
            " GROUP BY i.kind ORDER BY revenue DESC, i.kind LIMIT ?",
        period.from, period.to, limit_param(call));
    while (stmt.step()) {
      rows.push_back({{"productType", stmt.text(0)},
                      {"orderCount", stmt.i64(1)},
                      {"totalQtyScaled", stmt.i64(2)},
                      {"totalRevenueEgp", egp(stmt.i64(3))},
                      {"totalRevenuePiastres", stmt.i64(3)}});
    }
    return Reply{200, std::move(rows)};
  });

  api.get("/api/v1/reports/top-customers", access::kReports, [](Call& call) {
    Period period = requested_period(call);
    json rows = json::array();
    auto stmt = call.db().query(
        "SELECT c.id, c.name, c.phone, COUNT(*), SUM(o.total_amount_piastres) AS revenue, "
        "SUM(CASE WHEN o.total_amount_piastres > o.paid_amount_piastres THEN "
        "o.total_amount_piastres - o.paid_amount_piastres ELSE 0 END) FROM orders o "
        "JOIN customers c ON c.id = o.customer_id WHERE o.status <> 'CANCELLED' AND "
        "o.created_at >= ? AND o.created_at < ?" +
            kAliasedOrderFigures + " GROUP BY c.id ORDER BY revenue DESC, c.name LIMIT ?",
        period.from, period.to, limit_param(call));
    while (stmt.step()) {
      rows.push_back({{"customerId", stmt.text(0)},
                      {"customerName", stmt.text(1)},
                      {"customerPhone", stmt.text(2)},
                      {"orderCount", stmt.i64(3)},
                      {"totalRevenueEgp", egp(stmt.i64(4))},
                      {"totalOutstandingEgp", egp(stmt.i64(5))}});
    }
    return Reply{200, std::move(rows)};
  });

  api.get(R"(/api/v1/reports/profitability/order/([^/]+))", access::kReports, [](Call& call) {
    Db& db = call.db();
    std::string id = call.param(1);
    auto stmt =
        db.query("SELECT order_number, total_amount_piastres, status FROM orders WHERE id = ?", id);
    if (!stmt.step()) refuse(404, "الطلب غير موجود");
    std::string number = stmt.text(0), status = stmt.text(2);
    std::int64_t sales = status == "CANCELLED" ? 0 : stmt.i64(1);
    std::int64_t materials = divide_round_half_up(
        db.scalar("SELECT COALESCE(SUM(-quantity_scaled * unit_cost_piastres), 0) FROM "
                  "stock_movements WHERE order_id = ? AND kind IN ('CONSUMED', 'RETURNED')",
                  id)
            .value_or(0),
        1000);
    std::int64_t external = 0;  // no outside services are recorded against orders
    return Reply{200,
                 {{"orderId", id},
                  {"orderNumber", number},
                  {"status", status},
                  {"revenueEgp", egp(sales)},
                  {"materialCostEgp", egp(materials)},
                  {"externalServiceCostEgp", egp(external)},
                  {"grossProfitEgp", egp(sales - materials - external)}}};
  });

  api.get("/api/v1/reports/dashboard-summary", access::kSignedIn, [](Call& call) {
    Db& db = call.db();
    LocalDate today = today_local();
    Period today_period = days(today, today);
    auto count = [&](const std::string& sql, auto... args) {
      return db.scalar(sql, args...).value_or(0);
    };
    // The dashboard appends the currency to these amounts itself.
    json summary = {
        {"activeOrdersCount", count("SELECT COUNT(*) FROM orders WHERE status = 'IN_PRODUCTION'")},
        {"todayOrdersCount",
         count("SELECT COUNT(*) FROM orders WHERE status <> 'CANCELLED' AND created_at >= ? AND "
               "created_at < ?",
               today_period.from, today_period.to)},
        {"productionStages", production_stages(db)},
    };
    // Each role gets the figures it can act on: the workshop floor sees
    // neither the customers nor what they owe.
    const SignedIn& user = call.user();
    if (user.has_any(access::kInventory.roles)) {
      summary["lowStockCount"] = count(
          "SELECT COUNT(*) FROM materials WHERE current_quantity_scaled <= "
          "minimum_stock_threshold_scaled");
      summary["stockAlerts"] = stock_alerts(db);
    }
    if (user.has_any(access::kCustomers.roles)) {
      summary["totalCustomers"] = count("SELECT COUNT(*) FROM customers");
    }
    if (user.has_any(access::kCounter.roles) || user.has_any(access::kFinances.roles)) {
      summary["outstandingEgp"] = egp_bare(outstanding(db));
      summary["pendingPaymentsCount"] = count(
          "SELECT COUNT(*) FROM orders WHERE status <> 'CANCELLED' AND "
          "total_amount_piastres > paid_amount_piastres" +
          kOrderFigures);
    }
    // Revenue and treasury figures go only to those who see the treasury or
    // the reports; the dashboard shows "—" for the figures left out.
    if (!call.user().has_any(access::kFinances.roles) &&
        !call.user().has_any(access::kReports.roles)) {
      return Reply{200, std::move(summary)};
    }
    TreasuryFigures all = treasury_figures(db), cash = treasury_figures(db, "CASH");
    json last7 = json::array();
    for (int back = 6; back >= 0; --back) {
      LocalDate day = add_days(today, -back);
      last7.push_back(
          {{"day", format_date(day)}, {"revenuePiastres", revenue(db, days(day, day))}});
    }
    summary["monthRevenueEgp"] = egp_bare(revenue(db, month_of(today)));
    summary["todayRevenueEgp"] = egp_bare(revenue(db, today_period));
    summary["treasury"] = {{"totalTreasuryEgp", egp_bare(all.computed())},
                           {"cashEgp", egp_bare(cash.computed())}};
    summary["last7DaysRevenue"] = std::move(last7);
    // Shown as it comes, so it carries its unit.
    summary["totalOwnerWithdrawalsEgp"] = egp(all.withdrawals);
    return Reply{200, std::move(summary)};
  });
}

}  // namespace qimo
