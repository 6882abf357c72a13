#include "reports.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "clock.h"
#include "decimal.h"
#include "finance.h"
#include "money.h"
#include "query_params.h"
#include "recipes.h"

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
  return limit_query(call, 10, 100);
}

// Sales of the orders made in the period; of a cancelled order only the deposit
// the shop kept (a refunded one holds nothing paid).
std::int64_t revenue(Db& db, const Period& period) {
  return db
      .scalar(
          "SELECT COALESCE(SUM(CASE WHEN status = 'CANCELLED' THEN paid_amount_piastres ELSE "
          "total_amount_piastres END), 0) FROM orders WHERE created_at >= ? AND created_at < ?" +
              kOrderFigures,
          period.from, period.to)
      .value_or(0);
}

// The cost of the materials orders consumed, counted in the month of their
// order: a later return (or extra use) changes that month, never the month it
// happened in. What was scrapped stays a cost.
std::int64_t material_cost(Db& db, const Period& period) {
  return db
      .scalar(std::string("SELECT COALESCE(SUM(") + kMovementCostSql +
                  "), 0) FROM stock_movements s JOIN orders o ON o.id = s.order_id WHERE "
                  "s.kind IN ('CONSUMED', 'RETURNED') AND o.created_at >= ? AND o.created_at < ?",
              period.from, period.to)
      .value_or(0);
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

std::string product_type_label(const std::string& code) {
  static const std::map<std::string, std::string> kLabels = {
      {"BANNER", "طباعة بانر / فليكس"},
      {"LASER", "قص وتشغيل تقطيع ليزر"},
      {"WEDDING_HANDMADE", "هدايا وكروت هاند ميد"},
      {"STICKER", "طباعة استيكر مفرغ / ملصقات"},
      {"VINYL", "تفريغ وتقطيع فينيل"},
      {"TSHIRT", "طباعة تيشرتات ورسم"},
      {"MUG", "طباعة مجات وسيراميك"}};
  auto it = kLabels.find(code);
  return it == kLabels.end() ? code : it->second;
}

std::string month_name(const LocalDate& date) {
  static const char* kMonths[] = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                                  "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
  return std::string(kMonths[date.month - 1]) + " " + std::to_string(date.year);
}

struct PnlFigures {
  std::int64_t sales, cogs, spent, drawers, net;
};

// What the drawers came to at their counts: surpluses add, shortages take away.
std::int64_t shift_differences(Db& db, const Period& period) {
  return db
      .scalar(
          "SELECT COALESCE(SUM(a.amount_piastres), 0) FROM manual_additions a JOIN cash_sessions "
          "s ON s.difference_movement_id = a.id WHERE a.created_at >= ? AND a.created_at < ? AND " +
              within("a.amount_piastres", -kMaxOrderPiastres, kMaxOrderPiastres),
          period.from, period.to)
      .value_or(0);
}

int days_in_month(const LocalDate& date) {
  LocalDate first = first_of_month(date);
  LocalDate next = add_months(first, 1);
  return add_days(next, -1).day;
}

// One month's statement from its first day to its `last_day` (clamped to the month).
json pnl_month(Db& db, const LocalDate& date, int last_day, PnlFigures& out) {
  LocalDate first = first_of_month(date);
  int through = std::min(last_day, days_in_month(date));
  Period period = days(first, {first.year, first.month, through});
  out.sales = revenue(db, period);
  out.cogs = material_cost(db, period);
  out.spent = expenses(db, period);
  out.drawers = shift_differences(db, period);
  out.net = out.sales - out.cogs - out.spent + out.drawers;
  return {{"monthStr", month_name(date)},
          {"month", format_date(first).substr(0, 7)},
          {"periodFrom", format_date(first)},
          {"periodTo", format_date({first.year, first.month, through})},
          {"revenueEgp", egp(out.sales)},
          {"cogsEgp", egp(out.cogs)},
          {"expensesEgp", egp(out.spent)},
          {"netProfitEgp", egp(out.net)},
          {"netProfitPiastres", out.net},
          {"revenuePiastres", out.sales},
          {"cogsPiastres", out.cogs},
          {"expensesPiastres", out.spent},
          {"shiftDifferencesEgp", egp(out.drawers)},
          {"shiftDifferencesPiastres", out.drawers}};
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
    // Month to date against the same days of the month before (the whole
    // month before once the current one is complete), so a month half gone
    // is not compared with a whole one.
    LocalDate anchor = date_param(call, "dateTo", today_local());
    bool whole = anchor.day == days_in_month(anchor);
    int last_day = whole ? 31 : anchor.day;
    PnlFigures now{}, before{};
    json current = pnl_month(call.db(), anchor, last_day, now);
    LocalDate previous_month = add_months(first_of_month(anchor), -1);
    json previous = pnl_month(call.db(), previous_month, last_day, before);
    std::string note = whole ? "مقارنة الشهر كاملاً بالشهر السابق كاملاً"
                             : "مقارنة الأيام من 1 إلى " + std::to_string(anchor.day) +
                                   " من الشهر الحالي بالأيام نفسها من الشهر السابق";
    return Reply{200,
                 {{"currentMonth", current},
                  {"previousMonth", previous},
                  {"growthPercent", growth_percent(now.net, before.net)},
                  {"revenueGrowthPercent", growth_percent(now.sales, before.sales)},
                  {"cogsGrowthPercent", growth_percent(now.cogs, before.cogs)},
                  {"expensesGrowthPercent", growth_percent(now.spent, before.spent)},
                  {"comparisonNote", note}}};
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
    // By catalogue product, else by product type; each row counts in one unit:
    // a line sold by the square metre counts its area (pieces × width × height).
    auto stmt = call.db().query(
        "SELECT COALESCE(i.product_id, i.kind) AS what, MAX(i.kind), MAX(p.name), "
        "MAX(p.default_unit), COUNT(DISTINCT i.order_id), SUM(CASE WHEN i.priced_by_area = 1 "
        "THEN i.quantity_scaled * i.width_cm * i.height_cm / 10000.0 ELSE i.quantity_scaled * 1.0 "
        "END), "
        "SUM(i.line_total_piastres) AS revenue FROM order_items i JOIN orders o ON o.id = "
        "i.order_id LEFT JOIN products p ON p.id = i.product_id WHERE o.status <> 'CANCELLED' "
        "AND o.created_at >= ? AND o.created_at < ? AND " +
            within("i.line_total_piastres", 0, kMaxLinePiastres) + " AND " +
            within("i.quantity_scaled", 0, kMaxLineQuantityScaled) +
            " GROUP BY COALESCE(i.product_id, i.kind) ORDER BY revenue DESC, what LIMIT ?",
        period.from, period.to, limit_param(call));
    while (stmt.step()) {
      bool catalogue = !stmt.is_null(2);
      std::string kind = stmt.text(1);
      rows.push_back({{"productType", kind},
                      {"productId", catalogue ? json(stmt.text(0)) : json(nullptr)},
                      {"label", catalogue ? stmt.text(2) : product_type_label(kind)},
                      {"unit", catalogue ? stmt.text(3) : std::string("قطعة")},
                      {"orderCount", stmt.i64(4)},
                      // Rounded once for the row, the same on either engine.
                      {"totalQtyScaled", static_cast<std::int64_t>(std::llround(stmt.real(5)))},
                      {"totalRevenueEgp", egp(stmt.i64(6))},
                      {"totalRevenuePiastres", stmt.i64(6)}});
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
    auto stmt = db.query(
        "SELECT order_number, total_amount_piastres, status, paid_amount_piastres FROM orders "
        "WHERE id = ?",
        id);
    if (!stmt.step()) refuse(404, "الطلب غير موجود");
    std::string number = stmt.text(0), status = stmt.text(2);
    // A cancelled order earned what the shop kept of its deposit.
    std::int64_t sales = status == "CANCELLED" ? stmt.i64(3) : stmt.i64(1);
    std::int64_t materials =
        db.scalar(std::string("SELECT COALESCE(SUM(") + kMovementCostSql +
                      "), 0) FROM stock_movements s WHERE s.order_id = ? AND s.kind IN "
                      "('CONSUMED', 'RETURNED')",
                  id)
            .value_or(0);
    std::int64_t external = 0;  // no outside services are recorded against orders
    return Reply{200,
                 {{"orderId", id},
                  {"orderNumber", number},
                  {"status", status},
                  {"revenueEgp", egp(sales)},
                  {"materialCostEgp", egp(materials)},
                  {"externalServiceCostEgp", egp(external)},
                  {"grossProfitEgp", egp(sales - materials - external)},
                  {"materials", order_materials_json(db, id)}}};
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
