// The reports' arithmetic on a small fixed shop: two months of orders, material
// movements and expenses, with every figure worked out by hand below.
#include <gtest/gtest.h>

#include "service.h"

namespace qimo::test {
namespace {

// The suite builds one data set and shares it, so the members are static and survive from one test
// to the next. The tests below send nothing but GET requests through read(), which lets them run
// in any sequence. A test that wrote to the service would change the figures the others expect.
class ReportFigures : public ::testing::Test {
 protected:
  // Orders, the material and the expenses are made through the HTTP API, then the service is
  // stopped, their dates are rewritten with SQL, and it is started again. The token is fetched
  // before that restart and used by read() after it, so the session has to outlive the process.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    service_ = std::make_unique<Service>(dir_->path() / "data");
    token_ = service_->login("admin", kAdminPassword);
    json a = made("/api/v1/customers", {{"name", "مطبعة النور"}, {"phone", "0101"}})["id"];
    json b = made("/api/v1/customers", {{"name", "مكتبة الأمل"}, {"phone", "0102"}})["id"];
    // Price and quantity travel as decimal strings, so "1.5" metres or "0.75" reach the service
    // exactly as written.
    auto item = [](const char* type, const char* price, const char* quantity) {
      return json{{"productType", type}, {"itemDescription", "بند"}, {"widthCm", nullptr},
                  {"heightCm", nullptr}, {"unitPrice", price},       {"quantity", quantity}};
    };
    auto order = [&](const json& who, const char* method, json items) {
      return made("/api/v1/orders",
                  {{"customerId", who}, {"paymentMethod", method}, {"items", std::move(items)}})
          .at("id")
          .get<std::string>();
    };
    // March: 300.00 + 102.00 cash; 150.00 by wallet; 120.00 owed; 1000.00 cancelled.
    o1_ = order(a, "CASH", {item("BANNER", "150.00", "2"), item("MUG", "25.50", "4")});
    // 200 stickers at 0.75 make the 150.00 paid by wallet.
    std::string o2 = order(b, "VODAFONE_CASH", {item("STICKER", "0.75", "200")});
    std::string o3 = order(b, "DEFERRED", {item("BANNER", "80.00", "1.5")});
    std::string o4 = order(a, "CASH", {item("MUG", "1000", "1")});
    // The order is paid in cash and then cancelled, so its 1000.00 would show up at once in sales,
    // product or customer figures that failed to leave it out.
    made("/api/v1/orders/" + o4 + "/cancel", {{"reason", "إلغاء"}});
    // February: 360.00 by InstaPay.
    std::string o5 = order(a, "INSTAPAY", {item("TSHIRT", "120.00", "3")});
    // The id is needed for the movement rows written below. Those rows carry their own unit costs,
    // 12.34 and 20.00 among them, so the expected costs of materials do not follow from the
    // purchase price of 40 given here.
    json paper =
        made("/api/v1/inventory/materials", {{"name", "ورق كوشيه"},
                                             {"categoryId", "018f3a5b-7c1d-7200-8001-000000000001"},
                                             {"unitOfMeasure", "PIECE"},
                                             {"latestPurchasePrice", "40"},
                                             {"initialQuantity", 100},
                                             {"supplierName", nullptr},
                                             {"minimumStockThreshold", 0}})["id"];
    // Returns the new expense's id, which matters just for the one that is moved to February.
    auto expense = [&](const char* amount) {
      return made("/api/v1/expenses", {{"expenseType", "FIXED"},
                                       {"category", "RENT"},
                                       {"amount", amount},
                                       {"paymentMethod", "CASH"},
                                       {"description", "مصروف"}})
          .at("id")
          .get<std::string>();
    };
    expense("50.00");
    expense("12.25");
    std::string february_expense = expense("30.00");

    // The service stamps everything with the present; the data set is dated by
    // hand, and its material movements written as production would.
    service_->stop();
    // Both strings include their SQL quotes and can be joined into a statement as they are.
    const std::string march = "'2026-03-10T10:00:00.000Z'", february = "'2026-02-15T10:00:00.000Z'";
    // Builds one INSERT. Quantities are in thousandths and costs in piastres: -2500 at 4000 is
    // 2.500 sheets taken at 40.00. The row's id joins kind, order id and quantity, so two
    // movements of one order with the same kind and quantity would collide.
    auto movement = [&](const char* kind, const std::string& order_id, int quantity, int cost,
                        const std::string& at) {
      return "INSERT INTO stock_movements (id, material_id, kind, quantity_scaled, "
             "unit_cost_piastres, order_id, created_at) VALUES ('" +
             std::string(kind) + order_id + std::to_string(quantity) + "', '" +
             paper.get<std::string>() + "', '" + kind + "', " + std::to_string(quantity) + ", " +
             std::to_string(cost) + ", '" + order_id + "', " + at + ");";
    };
    // The sequence matters. All orders go to March first and order 5 is then moved back to
    // February; payments copy their order's date, so they come after both updates. Expenses follow
    // the same pattern.
    run_sql(dir_->path() / "data" / "qimo.sqlite3",
            "UPDATE orders SET created_at = " + march + ";" +
                "UPDATE orders SET created_at = " + february + " WHERE id = '" + o5 + "';" +
                "UPDATE payments SET created_at = (SELECT created_at FROM orders WHERE orders.id "
                "= payments.order_id);" +
                "UPDATE expenses SET incurred_at = " + march + ";" +
                "UPDATE expenses SET incurred_at = " + february + " WHERE id = '" +
                february_expense + "';" +
                // Order 1 takes 2.500 sheets at 40.00, gives 0.500 back and scraps 1.000.
                movement("CONSUMED", o1_, -2500, 4000, march) +
                movement("RETURNED", o1_, 500, 4000, march) +
                movement("SCRAPPED", o1_, -1000, 4000, march) +
                // Order 2 takes 1.250 at 12.34; order 5 takes 3.000 at 20.00.
                movement("CONSUMED", o2, -1250, 1234, march) +
                movement("CONSUMED", o5, -3000, 2000, february));
    // The service comes back on the same data folder, probably on another port, which start()
    // reads anew.
    service_->start();
  }
  // Destroying the service ends the child process, so it goes before the folder it works in.
  static void TearDownTestSuite() {
    service_.reset();
    dir_.reset();
  }

  // A failed request is reported with its path and body. EXPECT is used because ASSERT cannot
  // return from a function with a value; data() then throws if the body has no "data".
  static json made(const std::string& path, const json& body) {
    Answer answer = service_->call("POST", path, body, token_);
    EXPECT_TRUE(answer.ok()) << path << " " << answer.body;
    return answer.data();
  }
  static json read(const std::string& path) {
    Answer answer = service_->call("GET", path, nullptr, token_);
    EXPECT_TRUE(answer.ok()) << path << " " << answer.body;
    return answer.data();
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<Service> service_;
  static inline std::string token_;
  // Kept because one test asks for this order's report by its id.
  static inline std::string o1_;
};

TEST_F(ReportFigures, MonthlyProfitAndLoss) {
  // A dateTo of 20 March makes March the current month and February the previous one; the March
  // records are dated the 10th and fall inside.
  json pnl = read("/api/v1/reports/monthly-pnl?dateTo=2026-03-20");
  // March: sales 402.00 + 150.00 + 120.00 (the cancelled order left out) = 672.00;
  // materials (2.500 - 0.500) x 40.00 + 1.250 x 12.34 = 80.00 + 15.425 = 95.43 (rounded once,
  // scrap is not a cost of sales); expenses 50.00 + 12.25 = 62.25; net 672.00 - 95.43 - 62.25.
  const json& march = pnl["currentMonth"];
  EXPECT_EQ(march["month"], "2026-03");
  EXPECT_EQ(march["monthStr"], "مارس 2026");
  EXPECT_EQ(march["revenueEgp"], "672.00 جم");
  EXPECT_EQ(march["cogsEgp"], "95.43 جم");
  EXPECT_EQ(march["expensesEgp"], "62.25 جم");
  EXPECT_EQ(march["netProfitEgp"], "514.32 جم");
  EXPECT_EQ(march["netProfitPiastres"], 51432);
  // February: 360.00 - 3.000 x 20.00 - 30.00 = 270.00.
  const json& february = pnl["previousMonth"];
  EXPECT_EQ(february["month"], "2026-02");
  EXPECT_EQ(february["revenueEgp"], "360.00 جم");
  EXPECT_EQ(february["cogsEgp"], "60.00 جم");
  EXPECT_EQ(february["expensesEgp"], "30.00 جم");
  EXPECT_EQ(february["netProfitEgp"], "270.00 جم");
  // (514.32 - 270.00) / 270.00 = 0.90489: 90.5 %.
  EXPECT_DOUBLE_EQ(pnl["growthPercent"].get<double>(), 90.5);
}

TEST_F(ReportFigures, CashFlow) {
  // Everything collected: cash 402.00 (the cancelled 1000.00 came in and went back),
  // wallet 150.00, InstaPay 360.00; owed: the deferred 120.00.
  json all = read("/api/v1/reports/cash-flow");
  // The whole object is compared, so a missing or additional payment method fails as well as a
  // wrong amount.
  EXPECT_EQ(all["byMethod"], json({{"cashEgp", "402.00 جم"},
                                   {"vodafoneCashEgp", "150.00 جم"},
                                   {"instaPayEgp", "360.00 جم"},
                                   {"bankTransferEgp", "0.00 جم"}}));
  EXPECT_EQ(all["totalCollectedEgp"], "912.00 جم");
  EXPECT_EQ(all["outstandingEgp"], "120.00 جم");
  // March alone: no InstaPay.
  json march = read("/api/v1/reports/cash-flow?dateFrom=2026-03-01&dateTo=2026-03-31");
  EXPECT_EQ(march["byMethod"]["instaPayEgp"], "0.00 جم");
  // 402.00 in cash and 150.00 by wallet.
  EXPECT_EQ(march["totalCollectedEgp"], "552.00 جم");
  EXPECT_EQ(march["outstandingEgp"], "120.00 جم");
}

TEST_F(ReportFigures, TopProductsAndCustomers) {
  const std::string march = "?dateFrom=2026-03-01&dateTo=2026-03-31";
  // Banners 300.00 + 120.00 over two orders (2 + 1.5 metres), stickers 150.00, mugs 102.00
  // (the cancelled mug left out).
  json products = read("/api/v1/reports/top-products" + march);
  // The loop below reads three entries, so a wrong count ends the test here.
  ASSERT_EQ(products.size(), 3u) << products;
  struct Product {
    const char* type;
    int orders;
    int quantity_scaled;
    const char* revenue;
  };
  // The sequence is part of the check: highest revenue first. Quantities are in thousandths, so 2
  // + 1.5 metres of banner are 3500 and 200 stickers are 200000.
  const Product expected[] = {{"BANNER", 2, 3500, "420.00 جم"},
                              {"STICKER", 1, 200000, "150.00 جم"},
                              {"MUG", 1, 4000, "102.00 جم"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].type);
    EXPECT_EQ(products[i]["productType"], expected[i].type);
    EXPECT_EQ(products[i]["orderCount"], expected[i].orders);
    EXPECT_EQ(products[i]["totalQtyScaled"], expected[i].quantity_scaled);
    EXPECT_EQ(products[i]["totalRevenueEgp"], expected[i].revenue);
  }
  EXPECT_EQ(read("/api/v1/reports/top-products" + march + "&limit=1").size(), 1u);

  // Al-Nour 402.00 in one order, nothing owed; Al-Amal 150.00 + 120.00, 120.00 owed.
  json customers = read("/api/v1/reports/top-customers" + march);
  ASSERT_EQ(customers.size(), 2u) << customers;
  EXPECT_EQ(customers[0]["customerName"], "مطبعة النور");
  // This customer placed three orders, but one is cancelled and one is dated February, which
  // leaves one.
  EXPECT_EQ(customers[0]["orderCount"], 1);
  EXPECT_EQ(customers[0]["totalRevenueEgp"], "402.00 جم");
  EXPECT_EQ(customers[0]["totalOutstandingEgp"], "0.00 جم");
  EXPECT_EQ(customers[1]["customerName"], "مكتبة الأمل");
  EXPECT_EQ(customers[1]["orderCount"], 2);
  // The deferred order counts as revenue although nothing was paid for it; its 120.00 also appears
  // as outstanding.
  EXPECT_EQ(customers[1]["totalRevenueEgp"], "270.00 جم");
  EXPECT_EQ(customers[1]["totalOutstandingEgp"], "120.00 جم");
  // February: the T-shirts only.
  json february = read("/api/v1/reports/top-customers?dateFrom=2026-02-01&dateTo=2026-02-28");
  ASSERT_EQ(february.size(), 1u);
  EXPECT_EQ(february[0]["totalRevenueEgp"], "360.00 جم");
}

TEST_F(ReportFigures, OneOrdersProfitability) {
  // Order 1: 402.00 sold, (2.500 - 0.500) x 40.00 = 80.00 of paper (scrap not counted).
  json profit = read("/api/v1/reports/profitability/order/" + o1_);
  EXPECT_EQ(profit["orderId"], o1_);
  EXPECT_EQ(profit["revenueEgp"], "402.00 جم");
  EXPECT_EQ(profit["materialCostEgp"], "80.00 جم");
  EXPECT_EQ(profit["externalServiceCostEgp"], "0.00 جم");
  // 402.00 - 80.00 - 0.00 = 322.00. Counting the scrapped sheet would give 282.00.
  EXPECT_EQ(profit["grossProfitEgp"], "322.00 جم");
}

}  // namespace
}  // namespace qimo::test
