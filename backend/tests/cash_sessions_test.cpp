// Cashiers' shifts against the real service: the figures of a close worked
// out by hand, the difference entering the treasury once, and two cashiers'
// shifts kept apart.
#include <gtest/gtest.h>

#include "service.h"

namespace qimo::test {
namespace {

class CashSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<Service>(dir_.path() / "data");
    admin_ = service_->login("admin", kAdminPassword);
    // The first cashier also records the shop's expenses; the second only takes orders.
    amal_ = user("amal", "MANAGER");
    badr_ = user("badr", "CASHIER");
    customer_ = made(admin_, "/api/v1/customers", {{"name", "مكتبة الأمل"}, {"phone", "0101"}})
                    .at("id")
                    .get<std::string>();
  }

  std::string user(const std::string& name, const std::string& role) {
    Answer answer = service_->call("POST", "/api/v1/users",
                                   {{"username", name},
                                    {"password", "pass-1234"},
                                    {"fullName", name},
                                    {"roleNames", json::array({role})}},
                                   admin_);
    EXPECT_EQ(answer.status, 201) << answer.body;
    return service_->login(name, "pass-1234");
  }

  json made(const std::string& token, const std::string& path, const json& body) {
    Answer answer = service_->call("POST", path, body, token);
    EXPECT_TRUE(answer.ok()) << path << ": " << answer.body;
    return answer.ok() ? answer.data() : json::object();
  }

  std::string order(const std::string& token, const char* method, const char* price,
                    std::optional<const char*> paid = std::nullopt) {
    json body = {{"customerId", customer_},
                 {"paymentMethod", method},
                 {"items", json::array({{{"productType", "BANNER"},
                                         {"itemDescription", "بانر"},
                                         {"widthCm", nullptr},
                                         {"heightCm", nullptr},
                                         {"unitPrice", price},
                                         {"quantity", "1"}}})}};
    if (paid) body["paidAmount"] = *paid;
    return made(token, "/api/v1/orders", body).at("id").get<std::string>();
  }

  void collect(const std::string& token, const std::string& order_id, const char* amount,
               const char* method) {
    made(token, "/api/v1/orders/" + order_id + "/payments",
         {{"amount", amount}, {"paymentMethod", method}, {"idempotencyKey", "PAY-" + order_id}});
  }

  std::int64_t treasury() {
    Answer answer = service_->call("GET", "/api/v1/treasury/actual-balance", nullptr, admin_);
    EXPECT_TRUE(answer.data()["reconciliation"]["matches"].get<bool>()) << answer.body;
    return answer.data()["actualBalancePiastres"].get<std::int64_t>();
  }

  TempDir dir_;
  std::unique_ptr<Service> service_;
  std::string admin_, amal_, badr_, customer_;
};

TEST_F(CashSessions, CloseAnswersExpectedCashDifferenceAndTotalsByMethod) {
  // Without a shift the counter still works.
  order(amal_, "CASH", "10.00");
  Answer none = service_->call("GET", "/api/v1/cash-sessions/current", nullptr, amal_);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.data().is_null());

  json shift = made(amal_, "/api/v1/cash-sessions",
                    {{"openingCash", "500.00"}, {"idempotencyKey", "OPEN-amal-1"}});
  const std::string id = shift.at("id");
  json other = made(badr_, "/api/v1/cash-sessions",
                    {{"openingCash", "100"}, {"idempotencyKey", "OPEN-badr-1"}});

  // Amal: a 300.00 cash order with a 100.00 deposit, 50.00 collected in cash,
  // 80.00 collected by InstaPay on a deferred order, a 40.00 cash order
  // cancelled (40.00 back in cash) and a 25.00 cash expense.
  std::string first = order(amal_, "CASH", "300.00", "100.00");
  collect(amal_, first, "50.00", "CASH");
  std::string deferred = order(amal_, "DEFERRED", "200.00");
  collect(amal_, deferred, "80.00", "INSTAPAY");
  std::string cancelled = order(amal_, "CASH", "40.00");
  made(amal_, "/api/v1/orders/" + cancelled + "/cancel", {{"reason", "طلب العميل"}});
  made(amal_, "/api/v1/expenses",
       {{"expenseType", "VARIABLE"},
        {"category", "FUEL"},
        {"amount", "25.00"},
        {"paymentMethod", "CASH"},
        {"description", "مواصلات"},
        {"idempotencyKey", "EXP-1"}});
  // Badr's 60.00 cash order is his shift's, never Amal's.
  order(badr_, "CASH", "60.00");

  // Opening 500 + cash in (100 + 50 + 40) - cash out (40 + 25) = 625.00.
  Answer current = service_->call("GET", "/api/v1/cash-sessions/current", nullptr, amal_);
  EXPECT_EQ(current.data()["expectedCashPiastres"], 62500);
  Answer second_open =
      service_->call("POST", "/api/v1/cash-sessions",
                     {{"openingCash", "0"}, {"idempotencyKey", "OPEN-amal-2"}}, amal_);
  EXPECT_EQ(second_open.status, 409) << second_open.body;

  std::int64_t before = treasury();
  json close = {{"countedCash", "610.00"}, {"note", "عد آخر اليوم"}, {"idempotencyKey", "CLOSE-1"}};
  Answer closed = service_->call("POST", "/api/v1/cash-sessions/" + id + "/close", close, amal_);
  ASSERT_TRUE(closed.ok()) << closed.body;
  const json& z = closed.data();
  EXPECT_EQ(z["expectedCashEgp"], "625.00 جم");
  EXPECT_EQ(z["countedCashEgp"], "610.00 جم");
  EXPECT_EQ(z["differenceEgp"], "-15.00 جم");
  EXPECT_EQ(z["differenceKind"], "SHORT");
  EXPECT_EQ(z["byMethod"]["CASH"]["netEgp"], "125.00 جم");
  EXPECT_EQ(z["byMethod"]["INSTAPAY"]["netEgp"], "80.00 جم");
  EXPECT_EQ(z["byMethod"]["INSTAPAY"]["countsInDrawer"], false);
  EXPECT_EQ(z["byMethod"]["VODAFONE_CASH"]["netEgp"], "0.00 جم");
  EXPECT_EQ(z["ordersCount"], 3);
  EXPECT_EQ(z["collectionsEgp"], "270.00 جم");
  EXPECT_EQ(z["refundsEgp"], "40.00 جم");
  EXPECT_EQ(z["expensesEgp"], "25.00 جم");
  EXPECT_EQ(treasury(), before - 1500);

  // The close sent again under its key is the same close: the treasury moved once.
  Answer again = service_->call("POST", "/api/v1/cash-sessions/" + id + "/close", close, amal_);
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_TRUE(again.data()["alreadyProcessed"].get<bool>());
  EXPECT_EQ(again.data()["differenceEgp"], "-15.00 جم");
  EXPECT_EQ(treasury(), before - 1500);
  close["idempotencyKey"] = "CLOSE-2";
  EXPECT_EQ(service_->call("POST", "/api/v1/cash-sessions/" + id + "/close", close, amal_).status,
            409);
  Answer additions = service_->call("GET", "/api/v1/treasury/manual-additions", nullptr, admin_);
  int shortages = 0;
  for (const auto& row : additions.data()["items"]) {
    if (row["reason"].get<std::string>().find("عجز الوردية رقم") != std::string::npos) {
      ++shortages;
      EXPECT_EQ(row["amount_piastres"], -1500);
    }
  }
  EXPECT_EQ(shortages, 1);

  // Badr: 100 + 60 = 160.00; a counted surplus of 5.00 adds to the treasury.
  Answer badr_close = service_->call(
      "POST", "/api/v1/cash-sessions/" + other.at("id").get<std::string>() + "/close",
      {{"countedCash", "165"}, {"idempotencyKey", "CLOSE-B"}}, badr_);
  ASSERT_TRUE(badr_close.ok()) << badr_close.body;
  EXPECT_EQ(badr_close.data()["expectedCashEgp"], "160.00 جم");
  EXPECT_EQ(badr_close.data()["differenceKind"], "OVER");
  EXPECT_EQ(badr_close.data()["ordersCount"], 1);
  EXPECT_EQ(treasury(), before - 1500 + 500);

  // Managers see past shifts; a cashier does not, nor another's shift.
  Answer list = service_->call("GET", "/api/v1/cash-sessions", nullptr, admin_);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list.data()["items"].size(), 2u);
  EXPECT_EQ(service_->call("GET", "/api/v1/cash-sessions", nullptr, badr_).status, 403);
  EXPECT_EQ(service_->call("GET", "/api/v1/cash-sessions/" + id, nullptr, badr_).status, 403);
}

TEST_F(CashSessions, RefusesBadInputInArabic) {
  struct Case {
    json body;
    int status;
  };
  const std::vector<Case> cases = {
      {{{"openingCash", "100"}}, 400},                              // no key
      {{{"openingCash", "-5"}, {"idempotencyKey", "K1"}}, 400},     // negative
      {{{"openingCash", "abc"}, {"idempotencyKey", "K2"}}, 400},    // not a number
      {{{"openingCash", "1.005"}, {"idempotencyKey", "K3"}}, 400},  // beyond piastres
  };
  for (const auto& c : cases) {
    Answer answer = service_->call("POST", "/api/v1/cash-sessions", c.body, amal_);
    EXPECT_EQ(answer.status, c.status) << c.body;
    EXPECT_FALSE(answer.message().empty());
  }
  Answer unknown = service_->call("POST", "/api/v1/cash-sessions/none/close",
                                  {{"countedCash", "1"}, {"idempotencyKey", "K4"}}, amal_);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.message(), "الوردية غير موجودة");
}

}  // namespace
}  // namespace qimo::test
