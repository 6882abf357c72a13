// A customer's account over two months, with every figure worked out by hand:
// the second month opens with what the first closed on, and the closing
// balance is what the customers list says the customer owes.
#include <gtest/gtest.h>

#include "service.h"

namespace qimo::test {
namespace {

// Creates two customers and their orders through the service's API, then rewrites the timestamps
// by SQL so that the activity falls in January and February 2026. Each month's statement is read
// back and compared line by line, and the last figure is set against the customer list. The ids
// returned by the early calls select the rows to redate, and the redating has to come before a
// statement is read.
TEST(Statement, TwoPeriodsCarryTheBalanceAndCloseOnWhatIsOwed) {
  if (std::getenv("QIMO_TEST_ENGINE")) GTEST_SKIP() << "dates are set in the SQLite file";
  TempDir dir;
  auto service = std::make_unique<Service>(dir.path() / "data");
  std::string token = service->login("admin", kAdminPassword);
  // The check is an EXPECT because ASSERT cannot be used in a lambda that returns a value.
  auto made = [&](const std::string& path, const json& body) {
    Answer answer = service->call("POST", path, body, token);
    EXPECT_TRUE(answer.ok()) << path << ": " << answer.body;
    return answer.data();
  };
  std::string customer =
      made("/api/v1/customers", {{"name", "مطبعة النور"}, {"phone", "0101"}})["id"];
  std::string stranger = made("/api/v1/customers", {{"name", "آخر"}, {"phone", "0102"}})["id"];
  auto order = [&](const std::string& who, const char* method, const char* price,
                   std::optional<const char*> paid) {
    json body = {{"customerId", who},
                 {"paymentMethod", method},
                 {"items", json::array({{{"productType", "BANNER"},
                                         {"itemDescription", "بانر"},
                                         {"widthCm", nullptr},
                                         {"heightCm", nullptr},
                                         {"unitPrice", price},
                                         {"quantity", "1"}}})}};
    // Without paid the field is left out altogether: the deferred order then starts with nothing
    // paid, while the 40.00 cash order counts as paid in full, which the February lines rely on.
    if (paid) body["paidAmount"] = *paid;
    return made("/api/v1/orders", body)["id"].get<std::string>();
  };
  // January: a 300.00 order with 100.00 down. February: 50.00 paid on it, a
  // 200.00 order on credit, a 40.00 order paid in full and then cancelled.
  std::string o1 = order(customer, "CASH", "300.00", "100.00");
  made("/api/v1/orders/" + o1 + "/payments",
       {{"amount", "50.00"}, {"paymentMethod", "CASH"}, {"idempotencyKey", "PAY-1"}});
  std::string o2 = order(customer, "DEFERRED", "200.00", std::nullopt);
  std::string o3 = order(customer, "CASH", "40.00", std::nullopt);
  made("/api/v1/orders/" + o3 + "/cancel", {{"reason", "إلغاء"}});
  order(stranger, "DEFERRED", "999.00", std::nullopt);  // never on this account

  // The database file is edited directly, so the service is stopped for the edit and started again
  // before the next call.
  service->stop();
  // The single quotes are part of the result: at("01-10") gives '2026-01-10T10:00:00.000Z', ready
  // to join into the SQL.
  auto at = [](const char* day) { return std::string("'2026-") + day + "T10:00:00.000Z'"; };
  // Amounts tell an order's payments apart: 10000 piastres is the 100.00 down payment and 5000 the
  // later 50.00, while the sign separates the payment on the cancelled order from its refund.
  run_sql(dir.path() / "data" / "qimo.sqlite3",
          "UPDATE orders SET created_at = " + at("01-10") + " WHERE id = '" + o1 + "';" +
              "UPDATE payments SET created_at = " + at("01-10") + " WHERE order_id = '" + o1 +
              "' AND amount_piastres = 10000;" + "UPDATE payments SET created_at = " + at("02-05") +
              " WHERE order_id = '" + o1 + "' AND amount_piastres = 5000;" +
              "UPDATE orders SET created_at = " + at("02-10") + " WHERE id = '" + o2 + "';" +
              "UPDATE orders SET created_at = " + at("02-12") + ", cancelled_at = " + at("02-13") +
              " WHERE id = '" + o3 + "';" + "UPDATE payments SET created_at = " + at("02-12") +
              " WHERE order_id = '" + o3 + "' AND amount_piastres > 0;" +
              "UPDATE payments SET created_at = " + at("02-13") + " WHERE order_id = '" + o3 +
              "' AND amount_piastres < 0;");
  service->start();
  token = service->login("admin", kAdminPassword);

  auto statement = [&](const char* from, const char* to) {
    Answer answer = service->call(
        "GET", "/api/v1/customers/" + customer + "/statement?dateFrom=" + from + "&dateTo=" + to,
        nullptr, token);
    EXPECT_TRUE(answer.ok()) << answer.body;
    return answer.data();
  };
  json january = statement("2026-01-01", "2026-01-31");
  EXPECT_EQ(january["openingBalanceEgp"], "0.00 جم");
  // The order and its down payment carry the same timestamp, so the checks below also fix that the
  // order is listed first. The ASSERT stops the test before missing lines are indexed.
  ASSERT_EQ(january["lines"].size(), 2u);
  EXPECT_EQ(january["lines"][0]["kind"], "ORDER");
  EXPECT_EQ(january["lines"][0]["debitEgp"], "300.00 جم");
  EXPECT_EQ(january["lines"][1]["kind"], "PAYMENT");
  EXPECT_EQ(january["lines"][1]["creditEgp"], "100.00 جم");
  // 300 - 100 = 200. The 50.00 paid on this same order is dated 5 February and stays out of
  // January.
  EXPECT_EQ(january["closingBalanceEgp"], "200.00 جم");

  json february = statement("2026-02-01", "2026-02-28");
  EXPECT_EQ(february["openingBalanceEgp"], "200.00 جم");
  // 200 - 50 = 150; + 200 = 350; + 40 = 390; - 40 paid = 350; - 40 cancelled
  // = 310; + 40 paid back = 350.
  std::vector<std::pair<std::string, std::string>> expected = {
      {"PAYMENT", "150.00 جم"}, {"ORDER", "350.00 جم"},        {"ORDER", "390.00 جم"},
      {"PAYMENT", "350.00 جم"}, {"CANCELLATION", "310.00 جم"}, {"REFUND", "350.00 جم"}};
  // Timestamps tie here too: the order precedes its payment on 12 February, and the cancellation
  // its refund on 13 February.
  ASSERT_EQ(february["lines"].size(), expected.size()) << february;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(february["lines"][i]["kind"], expected[i].first) << i;
    EXPECT_EQ(february["lines"][i]["balanceEgp"], expected[i].second) << i;
  }
  EXPECT_EQ(february["closingBalanceEgp"], "350.00 جم");

  // What the list says the customer owes: (300 - 150) + 200.
  Answer customers = service->call("GET", "/api/v1/customers", nullptr, token);
  for (const auto& row : customers.data()["items"]) {
    if (row["id"] == customer) {
      // 35000 piastres is 350.00, the February closing balance; the cancelled order adds nothing.
      EXPECT_EQ(row["balanceOwedPiastres"], 35000);
    }
    if (row["id"] == stranger) {
      EXPECT_EQ(row["balanceOwedPiastres"], 99900);
    }
  }

  EXPECT_EQ(service->call("GET", "/api/v1/customers/none/statement", nullptr, token).status, 404);
  Answer backwards = service->call(
      "GET", "/api/v1/customers/" + customer + "/statement?dateFrom=2026-03-01&dateTo=2026-02-01",
      nullptr, token);
  // The customer exists, so it is the reversed date range that is refused.
  EXPECT_EQ(backwards.status, 400);
}

}  // namespace
}  // namespace qimo::test
