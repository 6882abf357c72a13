// Job costing on a small shop with hand-worked figures: recipes consumed once
// per order (direct and pushed), extra use on the floor, cancel with return or
// scrap, deletes that never erase money, orders that never get stuck, and the
// shop's own clock on a host that runs in UTC.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "service.h"
#include "shop_clock.h"

namespace qimo::test {
namespace {

// Cairo's offset at the start of a month: daylight time (UTC+3) runs from the
// last Friday of April to the last Thursday of October, so the first of May
// to October starts at UTC+3, every other month at UTC+2.
int cairo_hours_at_month_start(int month) {
  return month >= 5 && month <= 10 ? 3 : 2;
}

std::string two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

struct Civil {
  int year, month, day;
};

Civil civil_of(std::int64_t days) {
  std::int64_t year;
  int month, day;
  civil_from_days(days, year, month, day);
  return {static_cast<int>(year), month, day};
}

std::string date_text(const Civil& date) {
  return std::to_string(date.year) + "-" + two(date.month) + "-" + two(date.day);
}

// UTC ISO text of a Cairo wall time given as minutes after the start (Cairo
// midnight) of the first day of a month; negative minutes fall in the month before.
std::string cairo_time(int year, int month, int minutes) {
  std::int64_t start =
      days_from_civil(year, month, 1) * 86400 - cairo_hours_at_month_start(month) * 3600;
  std::time_t at = static_cast<std::time_t>(start + minutes * 60);
  std::tm tm{};
  gmtime_r(&at, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
  return text;
}

class JobCosting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    // The host's clock runs in UTC; the shop's is Cairo (the default).
    service_ = std::make_unique<Service>(dir_->path() / "data",
                                         std::map<std::string, std::string>{{"TZ", "UTC"}});
    token_ = service_->login("admin", kAdminPassword);
    customer_ = made("/api/v1/customers", {{"name", "مكتبة الأمل"}, {"phone", "0102"}})["id"];
    paper_ = material("ورق كوشيه", "PIECE", "2.50", 100, 20);
    flex_ = material("فليكس", "SQUARE_METER", "40", 10, 8);
    std::string workflow;
    for (const auto& w : read("/api/v1/workflows")) {
      if (w["product_type"] == "STICKER") workflow = w["id"];
    }
    cards_ =
        made("/api/v1/products",
             {{"name", "كروت شخصية"},
              {"code", "CARD"},
              {"workflow_id", workflow},
              {"materials", {{{"materialId", paper_}, {"quantity", "1.5"}, {"basis", "PIECE"}}}}})
            .at("id");
    banner_ = made("/api/v1/products",
                   {{"name", "بانر فليكس"},
                    {"code", "FLEX"},
                    {"workflow_id", workflow},
                    {"materials",
                     {{{"materialId", flex_}, {"quantity", "1.1"}, {"basis", "SQUARE_METER"}}}}})
                  .at("id");
    design_ = made("/api/v1/products", {{"name", "تصميم فقط"}, {"code", "DESIGN"}}).at("id");
  }
  static void TearDownTestSuite() {
    service_.reset();
    dir_.reset();
  }

  static std::string material(const char* name, const char* unit, const char* price, int quantity,
                              int threshold) {
    return made("/api/v1/inventory/materials", {{"name", name},
                                                {"unitOfMeasure", unit},
                                                {"latestPurchasePrice", price},
                                                {"initialQuantity", quantity},
                                                {"minimumStockThreshold", threshold}})
        .at("id");
  }
  static Answer call(const std::string& method, const std::string& path,
                     const json& body = nullptr) {
    return service_->call(method, path, body, token_);
  }
  static json made(const std::string& path, const json& body) {
    Answer answer = call("POST", path, body);
    EXPECT_TRUE(answer.ok()) << path << " " << answer.body.dump();
    return answer.body.value("data", json());
  }
  static json read(const std::string& path) {
    Answer answer = call("GET", path);
    EXPECT_TRUE(answer.ok()) << path << " " << answer.body.dump();
    return answer.body.value("data", json());
  }
  static json line(const char* product, const char* price, const char* quantity,
                   json width = nullptr, json height = nullptr) {
    return {{"productType", product}, {"itemDescription", "بند"}, {"widthCm", width},
            {"heightCm", height},     {"unitPrice", price},       {"quantity", quantity}};
  }
  static json order(const char* method, json items) {
    return made(
        "/api/v1/orders",
        {{"customerId", customer_}, {"paymentMethod", method}, {"items", std::move(items)}});
  }
  static json push(const std::string& key, const json& payload, const std::string& at) {
    json body = {{"clientId", "PC-1"},
                 {"operations",
                  {{{"operationId", key},
                    {"idempotencyKey", key},
                    {"entityType", "orders"},
                    {"action", "INSERT"},
                    {"clientTimestamp", at},
                    {"payload", payload}}}}};
    return made("/api/v1/sync/push", body).at("results").at(0);
  }
  static std::int64_t stock(const std::string& material_id) {
    json materials = read("/api/v1/inventory/materials");
    for (const auto& m : materials["items"]) {
      if (m["id"] == material_id) return m["current_quantity_scaled"];
    }
    return -1;
  }
  static json profitability(const std::string& order_id) {
    return read("/api/v1/reports/profitability/order/" + order_id);
  }
  // Completes every step of the order line's job.
  static void finish_job(const std::string& item_id) {
    json job = read("/api/v1/production/jobs/" + item_id);
    for (int guard = 0; guard < 10 && !job["current_step_id"].is_null(); ++guard) {
      Answer answer =
          call("PATCH", "/api/v1/production/steps/transition",
               {{"productionJobId", job["id"]}, {"stepDefinitionId", job["current_step_id"]}});
      ASSERT_TRUE(answer.ok()) << answer.body.dump();
      job = answer.data();
    }
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<Service> service_;
  static inline std::string token_, customer_, paper_, flex_, cards_, banner_, design_;
};

// Paper costs 2.50 a sheet, flex 40.00 a square metre.
//   A: 10 cards (1.5 sheets each)          -> 15 sheets = 37.50; then 4 sheets waste = 10.00
//   B: 2 banners 150 x 100 cm (1.1 m²/m²)  -> 1.1 x 1.5 x 2 = 3.3 m² = 132.00, pushed twice
//   C: 50 cards, cancelled with return     -> 75 sheets taken and given back = 0.00
//   D: 4 cards, cancelled as scrap         -> 6 sheets = 15.00 kept as a loss
// Paper: 100 - 15 - 4 - 75 + 75 - 6 = 75; flex: 10 - 3.3 = 6.7 (under its 8: an alert).
// COGS of the month: 37.50 + 10.00 + 132.00 + 15.00 = 194.50.
TEST_F(JobCosting, RecipesConsumedOncePerOrderAndFiguresAgree) {
  json products = read("/api/v1/products");
  json listed;
  for (const auto& p : products) {
    if (p["id"] == cards_) listed = p["materials"];
  }
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["quantity"], "1.5");
  EXPECT_EQ(listed[0]["basis"], "PIECE");
  EXPECT_EQ(listed[0]["costPiastres"], 375);  // one card: 1.5 x 2.50

  json a = order("CASH", {line("CARD", "5.00", "10")});
  EXPECT_EQ(a["status"], "IN_PRODUCTION");
  EXPECT_EQ(stock(paper_), 85000);
  made("/api/v1/production/jobs/" + a["items"][0]["id"].get<std::string>() + "/materials",
       {{"materialId", paper_}, {"quantity", "4"}, {"reason", "WASTE"}, {"idempotencyKey", "X-1"}});
  // The same submission again records nothing more.
  made("/api/v1/production/jobs/" + a["items"][0]["id"].get<std::string>() + "/materials",
       {{"materialId", paper_}, {"quantity", "4"}, {"reason", "WASTE"}, {"idempotencyKey", "X-1"}});
  EXPECT_EQ(stock(paper_), 81000);

  json banner = {{"customerId", customer_},
                 {"paymentMethod", "DEFERRED"},
                 {"items", {line("FLEX", "10.00", "2", 150, 100)}}};
  auto sent_at = [] {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return std::string(text);
  }();
  json first = push("IDEM-ORD-1", banner, sent_at);
  json again = push("IDEM-ORD-1", banner, sent_at);
  EXPECT_EQ(first["status"], "SYNCED");
  EXPECT_EQ(again["alreadyProcessed"], true);
  EXPECT_EQ(stock(flex_), 6700);
  std::string b = first["entityId"];

  json c = order("CASH", {line("CARD", "3.00", "50")});
  EXPECT_EQ(stock(paper_), 6000);
  made("/api/v1/orders/" + c["id"].get<std::string>() + "/cancel",
       {{"reason", "العميل ألغى"}, {"returnMaterialsToInventory", true}});
  EXPECT_EQ(stock(paper_), 81000);
  json d = order("CASH", {line("CARD", "5.00", "4")});
  made("/api/v1/orders/" + d["id"].get<std::string>() + "/cancel",
       {{"reason", "تلف"}, {"returnMaterialsToInventory", false}});
  EXPECT_EQ(stock(paper_), 75000);

  json pa = profitability(a["id"]);
  EXPECT_EQ(pa["revenueEgp"], "50.00 جم");
  EXPECT_EQ(pa["materialCostEgp"], "47.50 جم");
  EXPECT_EQ(pa["grossProfitEgp"], "2.50 جم");
  ASSERT_EQ(pa["materials"].size(), 1u);
  EXPECT_EQ(pa["materials"][0]["materialName"], "ورق كوشيه");
  EXPECT_EQ(pa["materials"][0]["quantityScaled"], 19000);
  EXPECT_EQ(profitability(b)["materialCostEgp"], "132.00 جم");
  EXPECT_EQ(profitability(c["id"])["materialCostEgp"], "0.00 جم");
  json pd = profitability(d["id"]);
  EXPECT_EQ(pd["materialCostEgp"], "15.00 جم");
  EXPECT_EQ(pd["grossProfitEgp"], "-15.00 جم");

  json pnl = read("/api/v1/reports/monthly-pnl");
  EXPECT_EQ(pnl["currentMonth"]["cogsEgp"], "194.50 جم");
  json dash = read("/api/v1/reports/dashboard-summary");
  EXPECT_EQ(dash["lowStockCount"], 1);
  ASSERT_EQ(dash["stockAlerts"].size(), 1u);
  EXPECT_EQ(dash["stockAlerts"][0]["name"], "فليكس");
  EXPECT_EQ(dash["stockAlerts"][0]["quantityScaled"], 6700);

  // A recipe by area needs the line's size.
  Answer unsized = call("POST", "/api/v1/orders",
                        {{"customerId", customer_},
                         {"paymentMethod", "DEFERRED"},
                         {"items", {line("FLEX", "10.00", "1")}}});
  EXPECT_EQ(unsized.status, 400);
  EXPECT_NE(unsized.message().find("المتر المربع"), std::string::npos);
  EXPECT_EQ(stock(flex_), 6700);
}

TEST_F(JobCosting, FiguresThatLookedWrong) {
  // 0.333 x 0.01 would be 0.00: refused instead of a free, "fully paid" line.
  Answer tiny = call("POST", "/api/v1/orders",
                     {{"customerId", customer_},
                      {"paymentMethod", "CASH"},
                      {"items", {line("MUG", "0.01", "0.333")}}});
  EXPECT_EQ(tiny.status, 400);
  EXPECT_NE(tiny.message().find("أقل من قرش"), std::string::npos);
  // Top products: by catalogue product with its name and unit, else by type with its label.
  order("CASH", {line("MUG", "20.00", "2"), line("DESIGN", "30.00", "1")});
  bool mug = false, design = false;
  for (const auto& row : read("/api/v1/reports/top-products")) {
    if (row["productType"] == "MUG") {
      mug = true;
      EXPECT_EQ(row["label"], "طباعة مجات وسيراميك");
      EXPECT_TRUE(row["productId"].is_null());
    }
    if (row["productId"] == design_) {
      design = true;
      EXPECT_EQ(row["label"], "تصميم فقط");
      EXPECT_EQ(row["unit"], "قطعة");
    }
  }
  EXPECT_TRUE(mug && design);
  // The statement says what it compares, and gives each row its change.
  json pnl = read("/api/v1/reports/monthly-pnl?dateTo=2026-03-16");
  EXPECT_EQ(pnl["currentMonth"]["periodTo"], "2026-03-16");
  EXPECT_EQ(pnl["previousMonth"]["periodTo"], "2026-02-16");
  EXPECT_NE(pnl["comparisonNote"].get<std::string>().find("16"), std::string::npos);
  EXPECT_TRUE(pnl["revenueGrowthPercent"].is_number());
  json whole = read("/api/v1/reports/monthly-pnl?dateTo=2026-03-31");
  EXPECT_EQ(whole["previousMonth"]["periodTo"], "2026-02-28");
}

TEST_F(JobCosting, DeleteNeverErasesMoneyOrDeliveredGoods) {
  const std::string refused =
      "لا يمكن حذف طلب عليه مبالغ محصلة أو تم تسليمه؛ ألغِ الطلب ليتم رد المبلغ";
  json paid = order("CASH", {line("MUG", "10.00", "1")});
  Answer with_money = call("DELETE", "/api/v1/orders/" + paid["id"].get<std::string>());
  EXPECT_EQ(with_money.status, 409);
  EXPECT_EQ(with_money.message(), refused);

  // Nothing to produce: ready at once, and deliverable.
  json design = order("DEFERRED", {line("DESIGN", "30.00", "1")});
  EXPECT_EQ(design["status"], "READY");
  std::string id = design["id"];
  EXPECT_EQ(made("/api/v1/orders/" + id + "/deliver", {{"confirmRemaining", 3000}})["status"],
            "DELIVERED");
  Answer delivered = call("DELETE", "/api/v1/orders/" + id);
  EXPECT_EQ(delivered.status, 409);
  EXPECT_EQ(delivered.message(), refused);
}

// Paper costs 2.50 a sheet; a card takes 1.5 sheets. Waste and extra use are
// spent on the floor: no return gives them back, and they stay a cost.
//   E: 10 cards (15 sheets) + 4 sheets waste, cancelled with return -> stock -4, cost 10.00
//   F: 2 cards (3 sheets) + 2 sheets extra, its job cancelled with return -> stock -2, cost 5.00
//   G: 2 cards + 1 sheet waste, deleted -> refused, stock -4, cost 7.50 + 2.50 = 10.00
//   H: 4 cards (6 sheets) cancelled as scrap, then deleted -> refused, stock -6, cost 15.00
//   I: 2 cards with the first step done, deleted -> refused; K: 2 cards untouched, deleted -> gone
// Month COGS grows by 10.00 + 5.00 + 10.00 + 15.00 + 7.50 (I) = 47.50.
TEST_F(JobCosting, WasteAndScrapNeverReturnToStock) {
  auto cogs = [] {
    return read("/api/v1/reports/monthly-pnl")["currentMonth"]["cogsPiastres"].get<std::int64_t>();
  };
  auto extra = [](const json& o, const char* quantity, const char* reason) {
    made("/api/v1/production/jobs/" + o["items"][0]["id"].get<std::string>() + "/materials",
         {{"materialId", paper_}, {"quantity", quantity}, {"reason", reason}});
  };
  auto id_of = [](const json& o) { return o["id"].get<std::string>(); };
  const std::int64_t cogs_before = cogs();
  std::int64_t paper = stock(paper_);

  json e = order("DEFERRED", {line("CARD", "5.00", "10")});
  extra(e, "4", "WASTE");
  made("/api/v1/orders/" + id_of(e) + "/cancel",
       {{"reason", "العميل ألغى"}, {"returnMaterialsToInventory", true}});
  EXPECT_EQ(stock(paper_), paper -= 4000);
  EXPECT_EQ(profitability(e["id"])["materialCostEgp"], "10.00 جم");

  json f = order("DEFERRED", {line("CARD", "5.00", "2")});
  extra(f, "2", "EXTRA");
  json job = read("/api/v1/production/jobs/" + f["items"][0]["id"].get<std::string>());
  made("/api/v1/production/jobs/" + job["id"].get<std::string>() + "/cancel",
       {{"reason", "خطأ طباعة"}, {"returnMaterialsToInventory", true}});
  EXPECT_EQ(stock(paper_), paper -= 2000);
  EXPECT_EQ(profitability(f["id"])["materialCostEgp"], "5.00 جم");

  const std::string spent =
      "لا يمكن حذف طلب بدأ تشغيله أو صُرفت خاماته أو سُجل عليها هالك؛ يمكن إلغاؤه فقط ليبقى أثر "
      "الخامات في المخزون والتكاليف";
  json g = order("DEFERRED", {line("CARD", "5.00", "2")});
  extra(g, "1", "WASTE");
  Answer deleted = call("DELETE", "/api/v1/orders/" + id_of(g));
  EXPECT_EQ(deleted.status, 409);
  EXPECT_EQ(deleted.message(), spent);
  EXPECT_EQ(stock(paper_), paper -= 4000);

  json h = order("DEFERRED", {line("CARD", "5.00", "4")});
  made("/api/v1/orders/" + id_of(h) + "/cancel",
       {{"reason", "تلف"}, {"returnMaterialsToInventory", false}});
  deleted = call("DELETE", "/api/v1/orders/" + id_of(h));
  EXPECT_EQ(deleted.status, 409);
  EXPECT_EQ(deleted.message(), spent);
  EXPECT_EQ(stock(paper_), paper -= 6000);
  EXPECT_EQ(profitability(h["id"])["materialCostEgp"], "15.00 جم");

  json i = order("DEFERRED", {line("CARD", "5.00", "2")});
  json started = read("/api/v1/production/jobs/" + i["items"][0]["id"].get<std::string>());
  ASSERT_TRUE(
      call("PATCH", "/api/v1/production/steps/transition",
           {{"productionJobId", started["id"]}, {"stepDefinitionId", started["current_step_id"]}})
          .ok());
  EXPECT_EQ(call("DELETE", "/api/v1/orders/" + id_of(i)).status, 409);
  EXPECT_EQ(stock(paper_), paper -= 3000);
  json k = order("DEFERRED", {line("CARD", "5.00", "2")});
  EXPECT_TRUE(call("DELETE", "/api/v1/orders/" + id_of(k)).ok());
  EXPECT_EQ(stock(paper_), paper);

  EXPECT_EQ(cogs() - cogs_before, 4750);
}

// Each stock movement's cost is rounded once and the month adds those figures,
// so the month's COGS is always the sum of its orders' costs. Ink at 0.33 a
// unit, 1.5 units a pot: 0.495 rounds to 0.50 per order; two orders are 1.00
// (the unrounded sum would have said 0.99).
TEST_F(JobCosting, MonthCogsIsTheSumOfOrderCosts) {
  std::string ink = material("حبر", "PIECE", "0.33", 100, 0);
  std::string pot =
      made("/api/v1/products",
           {{"name", "برطمان مطبوع"},
            {"code", "POT"},
            {"materials", {{{"materialId", ink}, {"quantity", "1.5"}, {"basis", "PIECE"}}}}})
          .at("id");
  (void)pot;
  auto cogs = [] {
    return read("/api/v1/reports/monthly-pnl")["currentMonth"]["cogsPiastres"].get<std::int64_t>();
  };
  const std::int64_t before = cogs();
  json one = order("DEFERRED", {line("POT", "10.00", "1")});
  json two = order("DEFERRED", {line("POT", "10.00", "1")});
  EXPECT_EQ(profitability(one["id"])["materialCostEgp"], "0.50 جم");
  EXPECT_EQ(profitability(two["id"])["materialCostEgp"], "0.50 جم");
  EXPECT_EQ(profitability(two["id"])["materials"][0]["costPiastres"], 50);
  EXPECT_EQ(cogs() - before, 100);
}

// The order form's estimate and the service price a line by area from one table.
TEST_F(JobCosting, AreaPricedLinesFollowTheSharedTable) {
  made("/api/v1/products",
       {{"name", "استيكر بالمتر"}, {"code", "STICKER-M2"}, {"default_unit", "متر مربع"}});
  std::ifstream in(QIMO_AREA_PRICING_CASES);
  json table = json::parse(in);
  ASSERT_GT(table["cases"].size(), 5u);
  for (const auto& row : table["cases"]) {
    SCOPED_TRACE(row["why"].get<std::string>());
    Answer answer = call(
        "POST", "/api/v1/orders",
        {{"customerId", customer_},
         {"paymentMethod", "DEFERRED"},
         {"items",
          {line("STICKER-M2", row["unitPrice"].get<std::string>().c_str(),
                row["quantity"].get<std::string>().c_str(), row["widthCm"], row["heightCm"])}}});
    if (row["piastres"].is_null() || row["piastres"] == 0) {
      // No size, or less than a piastre: refused rather than handed over free.
      EXPECT_EQ(answer.status, 400) << answer.body.dump();
      continue;
    }
    ASSERT_TRUE(answer.ok()) << answer.body.dump();
    EXPECT_EQ(answer.data()["total_amount_piastres"], row["piastres"]);
    EXPECT_EQ(answer.data()["items"][0]["line_total_piastres"], row["piastres"]);
  }
  // Top products counts these lines in square metres: 2.5 + 0.4 + 6 + 12 + 0.7425 + 0.125 +
  // 0.0001 + 0.776223 + 1.1710875 + 10,000 = 10,023.7149105 m², in thousandths 10,023,715.
  bool listed = false;
  for (const auto& row : read("/api/v1/reports/top-products")) {
    if (row["label"] != "استيكر بالمتر") continue;
    listed = true;
    EXPECT_EQ(row["unit"], "متر مربع");
    EXPECT_EQ(row["totalQtyScaled"], 10023715);
  }
  EXPECT_TRUE(listed);
}

TEST_F(JobCosting, CancelledOnlyJobRestartsToReady) {
  std::int64_t before = stock(paper_);
  json o = order("DEFERRED", {line("CARD", "5.00", "2")});  // 3 sheets
  std::string item = o["items"][0]["id"];
  json job = read("/api/v1/production/jobs/" + item);
  made("/api/v1/production/jobs/" + job["id"].get<std::string>() + "/cancel",
       {{"reason", "خطأ طباعة"}, {"returnMaterialsToInventory", true}});
  EXPECT_EQ(stock(paper_), before);
  json waiting = read("/api/v1/orders/" + o["id"].get<std::string>());
  EXPECT_EQ(waiting["status"], "CONFIRMED");
  EXPECT_EQ(waiting["awaiting_restart"], true);
  json restarted =
      made("/api/v1/production/jobs/" + job["id"].get<std::string>() + "/restart", json::object());
  EXPECT_EQ(restarted["status"], "IN_PROGRESS");
  EXPECT_EQ(stock(paper_), before - 3000);
  finish_job(item);
  EXPECT_EQ(read("/api/v1/orders/" + o["id"].get<std::string>())["status"], "READY");
}

// An order sold at 23:50 Cairo on the last day of a month and pushed later
// counts in that month, its deposit on that day; one sold at 00:30 on the 1st
// counts in the new month. The host runs in UTC, where both are the same day.
TEST_F(JobCosting, ShopClockDecidesDaysAndMonths) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  int year = utc.tm_year + 1900, month = utc.tm_mon + 1;
  auto start_of = [](int y, int m) {
    return days_from_civil(y, m, 1) * 86400 - cairo_hours_at_month_start(m) * 3600;
  };
  // Cairo runs ahead of UTC: late on a month's last UTC day it is already the next month.
  int next_year = month == 12 ? year + 1 : year, next_month = month == 12 ? 1 : month + 1;
  if (now >= start_of(next_year, next_month)) {
    year = next_year;
    month = next_month;
  }
  std::int64_t month_start = start_of(year, month);
  if (now - month_start < 3600 || now - month_start > 29LL * 86400) {
    GTEST_SKIP() << "too near a month's start to date both orders inside the last 30 days";
  }
  Civil first = civil_of(days_from_civil(year, month, 1));
  Civil last = civil_of(days_from_civil(year, month, 1) - 1);
  auto sale = [&](const char* price) {
    return json{
        {"customerId", customer_}, {"paymentMethod", "CASH"}, {"items", {line("MUG", price, "1")}}};
  };
  json late = push("IDEM-ORD-LATE", sale("111.00"), cairo_time(year, month, -10));
  json early = push("IDEM-ORD-EARLY", sale("222.00"), cairo_time(year, month, 30));
  ASSERT_EQ(late["status"], "SYNCED");
  ASSERT_EQ(early["status"], "SYNCED");
  EXPECT_EQ(late["orderNumber"].get<std::string>().substr(4, 7),
            std::to_string(last.year) + "-" + two(last.month));
  EXPECT_EQ(early["orderNumber"].get<std::string>().substr(4, 7),
            std::to_string(first.year) + "-" + two(first.month));

  auto day_query = [](const Civil& day) {
    return "?dateFrom=" + date_text(day) + "&dateTo=" + date_text(day);
  };
  json last_day = read("/api/v1/reports/top-customers" + day_query(last));
  ASSERT_EQ(last_day.size(), 1u);
  EXPECT_EQ(last_day[0]["totalRevenueEgp"], "111.00 جم");
  json first_day = read("/api/v1/reports/top-customers" + day_query(first));
  ASSERT_EQ(first_day.size(), 1u);
  EXPECT_EQ(first_day[0]["totalRevenueEgp"], "222.00 جم");
  EXPECT_EQ(read("/api/v1/reports/cash-flow" + day_query(last))["totalCollectedEgp"], "111.00 جم");
  EXPECT_EQ(read("/api/v1/reports/cash-flow" + day_query(first))["totalCollectedEgp"], "222.00 جم");
  EXPECT_EQ(
      read("/api/v1/reports/monthly-pnl?dateTo=" + date_text(last))["currentMonth"]["revenueEgp"],
      "111.00 جم");

  // A deletable order of that earlier month leaves this month's figures as they were.
  json previous_before = read("/api/v1/reports/monthly-pnl?dateTo=" + date_text(last));
  json current_before = read("/api/v1/reports/monthly-pnl");
  std::int64_t paper_before = stock(paper_);
  json old = push("IDEM-ORD-OLD",
                  {{"customerId", customer_},
                   {"paymentMethod", "DEFERRED"},
                   {"items", {line("CARD", "5.00", "2")}}},
                  cairo_time(year, month, -20));
  EXPECT_EQ(stock(paper_), paper_before - 3000);
  json previous_with = read("/api/v1/reports/monthly-pnl?dateTo=" + date_text(last));
  EXPECT_NE(previous_with["currentMonth"]["cogsEgp"], previous_before["currentMonth"]["cogsEgp"]);
  Answer removed = call("DELETE", "/api/v1/orders/" + old["entityId"].get<std::string>());
  EXPECT_TRUE(removed.ok()) << removed.body.dump();
  EXPECT_EQ(stock(paper_), paper_before);
  EXPECT_EQ(read("/api/v1/reports/monthly-pnl?dateTo=" + date_text(last))["currentMonth"],
            previous_before["currentMonth"]);
  EXPECT_EQ(read("/api/v1/reports/monthly-pnl")["currentMonth"], current_before["currentMonth"]);
}

}  // namespace

// The zone reader itself, on the built-in copy of Cairo's zone.
TEST(ShopClock, CairoFromTheZoneFile) {
  auto zone = load_zone("Africa/Cairo");
  ASSERT_TRUE(zone);
  auto at = [](int y, int m, int d, int h, int min) {
    return days_from_civil(y, m, d) * 86400 + h * 3600 + min * 60;
  };
  EXPECT_EQ(zone->offset_at(at(2026, 1, 15, 12, 0)), 7200);
  EXPECT_EQ(zone->offset_at(at(2026, 7, 1, 12, 0)), 10800);
  // Far past the listed transitions, the file's closing rule decides.
  EXPECT_EQ(zone->offset_at(at(2045, 7, 1, 12, 0)), 10800);
  EXPECT_EQ(zone->offset_at(at(2045, 12, 1, 12, 0)), 7200);
  // 2026-04-24 (the last Friday of April) skips 00:00-01:00: the day starts at
  // 01:00 local, 2026-04-23 22:00 UTC.
  EXPECT_EQ(zone->utc_of_local(at(2026, 4, 24, 0, 0)), at(2026, 4, 23, 22, 0));
  // 2026-10-29 24:00 goes back to 23:00: 23:30 happens twice, the first at UTC+3.
  EXPECT_EQ(zone->utc_of_local(at(2026, 10, 29, 23, 30)), at(2026, 10, 29, 20, 30));
  EXPECT_EQ(zone->utc_of_local(at(2026, 12, 1, 0, 0)), at(2026, 11, 30, 22, 0));
  EXPECT_FALSE(load_zone("../../etc/passwd"));
  EXPECT_FALSE(load_zone("Mars/Olympus"));
}

}  // namespace qimo::test
