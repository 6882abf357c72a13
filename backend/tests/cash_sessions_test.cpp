// Cashiers' shifts against the real service: the figures of a close worked
// out by hand, the difference entering the treasury once, and two cashiers'
// shifts kept apart.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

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

// Cash paid out of a drawer by someone without a shift (the owner, a manager)
// belongs to that drawer's shift: the count shows no false shortage and the
// treasury loses the payout once. Badr opens with 200.00 and sells 300.00;
// the admin pays a 50.00 expense and takes 30.00 from his drawer:
// expected 200 + 300 - 50 - 30 = 420.00, counted 420.00, no difference.
TEST_F(CashSessions, PayoutsByAnotherUserBelongToTheDrawerTheyLeft) {
  json shift = made(badr_, "/api/v1/cash-sessions",
                    {{"openingCash", "200.00"}, {"idempotencyKey", "OPEN-badr"}});
  const std::string id = shift.at("id");
  order(badr_, "CASH", "300.00");
  std::int64_t before = treasury();
  json expense = {{"expenseType", "VARIABLE"}, {"category", "FUEL"},
                  {"amount", "50.00"},         {"paymentMethod", "CASH"},
                  {"description", "بنزين"},    {"idempotencyKey", "EXP-drawer"}};
  made(admin_, "/api/v1/expenses", expense);
  made(admin_, "/api/v1/owner-withdrawals",
       {{"amount", "30.00"},
        {"paymentMethod", "CASH"},
        {"reason", "مصروف شخصي"},
        {"idempotencyKey", "WD-drawer"}});
  Answer current = service_->call("GET", "/api/v1/cash-sessions/current", nullptr, badr_);
  EXPECT_EQ(current.data()["expectedCashPiastres"], 42000);

  // A second drawer open: a payout must name its drawer, and then goes to it alone.
  json second =
      made(amal_, "/api/v1/cash-sessions", {{"openingCash", "0"}, {"idempotencyKey", "OPEN-amal"}});
  expense["idempotencyKey"] = "EXP-unsure";
  Answer unsure = service_->call("POST", "/api/v1/expenses", expense, admin_);
  EXPECT_EQ(unsure.status, 409);
  EXPECT_EQ(unsure.message(),
            "توجد أكثر من وردية مفتوحة؛ اختر الوردية التي خرج منها المبلغ أو دخل إليها");
  expense["cashSessionId"] = second.at("id");
  made(admin_, "/api/v1/expenses", expense);
  Answer amal = service_->call("GET", "/api/v1/cash-sessions/current", nullptr, amal_);
  EXPECT_EQ(amal.data()["expectedCashPiastres"], -5000);

  Answer closed =
      service_->call("POST", "/api/v1/cash-sessions/" + id + "/close",
                     {{"countedCash", "420.00"}, {"idempotencyKey", "CLOSE-badr"}}, badr_);
  ASSERT_TRUE(closed.ok()) << closed.body;
  EXPECT_EQ(closed.data()["differencePiastres"], 0);
  EXPECT_EQ(closed.data()["expensesEgp"], "50.00 جم");
  EXPECT_EQ(treasury(), before - 5000 - 3000 - 5000);
  // A closed drawer takes no more payouts.
  expense["idempotencyKey"] = "EXP-closed";
  expense["cashSessionId"] = id;
  EXPECT_EQ(service_->call("POST", "/api/v1/expenses", expense, admin_).status, 409);
}

std::string utc_now_text() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  char full[48];
  std::snprintf(full, sizeof full, "%s.%03lldZ", text, static_cast<long long>(millis));
  return full;
}

void tick() {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Cash sales queued at Badr's counter during his first shift, all of them in
// the drawer when he counted it: 100.00 sent before the close, 150.00 sent
// during his next shift and 70.00 after that one closed too. Opening 100.00,
// counted 420.00: at the close the drawer held 220.00 more than it knew of.
// Each late payment settles that surplus instead of adding the money again:
// the treasury ends 320.00 up (the three sales), both Z reports balance.
TEST_F(CashSessions, QueuedCashLandsInTheShiftOfItsSale) {
  auto push = [&](const std::string& key, const char* price, const std::string& at) {
    json body = {{"clientId", "COUNTER-1"},
                 {"operations",
                  {{{"operationId", key},
                    {"idempotencyKey", key},
                    {"entityType", "orders"},
                    {"action", "INSERT"},
                    {"clientTimestamp", at},
                    {"payload",
                     {{"customerId", customer_},
                      {"paymentMethod", "CASH"},
                      {"items", json::array({{{"productType", "BANNER"},
                                              {"itemDescription", "بانر"},
                                              {"unitPrice", price},
                                              {"quantity", "1"}}})}}}}}}};
    json result = made(badr_, "/api/v1/sync/push", body).at("results").at(0);
    EXPECT_EQ(result["status"], "SYNCED") << result;
  };
  auto shift_of = [&](const std::string& id) {
    return service_->call("GET", "/api/v1/cash-sessions/" + id, nullptr, admin_).data();
  };
  const std::int64_t start = treasury();
  json first = made(badr_, "/api/v1/cash-sessions",
                    {{"openingCash", "100.00"}, {"idempotencyKey", "OPEN-1"}});
  const std::string one = first.at("id");
  tick();
  std::string sold_1 = utc_now_text();
  tick();
  std::string sold_2 = utc_now_text();
  tick();
  std::string sold_3 = utc_now_text();
  tick();
  push("Q-1", "100.00", sold_1);
  json closed = made(badr_, "/api/v1/cash-sessions/" + one + "/close",
                     {{"countedCash", "420.00"}, {"idempotencyKey", "CLOSE-1"}});
  EXPECT_EQ(closed["differencePiastres"], 22000);
  EXPECT_EQ(treasury(), start + 10000 + 22000);

  json second =
      made(badr_, "/api/v1/cash-sessions", {{"openingCash", "0"}, {"idempotencyKey", "OPEN-2"}});
  const std::string two = second.at("id");
  push("Q-2", "150.00", sold_2);
  EXPECT_EQ(treasury(), start + 10000 + 22000);
  EXPECT_EQ(shift_of(one)["differencePiastres"], 7000);
  EXPECT_EQ(shift_of(two)["collectionsPiastres"], 0);
  made(badr_, "/api/v1/cash-sessions/" + two + "/close",
       {{"countedCash", "0"}, {"idempotencyKey", "CLOSE-2"}});

  push("Q-3", "70.00", sold_3);
  json z1 = shift_of(one);
  EXPECT_EQ(z1["collectionsPiastres"], 32000);
  EXPECT_EQ(z1["expectedCashPiastres"], 42000);
  EXPECT_EQ(z1["countedCashPiastres"], 42000);
  EXPECT_EQ(z1["differencePiastres"], 0);
  json z2 = shift_of(two);
  EXPECT_EQ(z2["collectionsPiastres"], 0);
  EXPECT_EQ(z2["differencePiastres"], 0);
  EXPECT_EQ(treasury(), start + 32000);
}

// A cashier pays small expenses out of the drawer only within the owner's cap
// and categories, only on an open shift, and the payout leaves the drawer's
// expected cash: opening 100.00 - 80.00 fuel = 20.00.
TEST_F(CashSessions, CashierPayoutsStayWithinTheOwnersLimits) {
  json payout = {{"category", "FUEL"},
                 {"amount", "80.00"},
                 {"description", "بنزين الموتوسيكل"},
                 {"idempotencyKey", "PAYOUT-1"}};
  Answer no_shift = service_->call("POST", "/api/v1/drawer-payouts", payout, badr_);
  EXPECT_EQ(no_shift.status, 409);
  json shift = made(badr_, "/api/v1/cash-sessions",
                    {{"openingCash", "100.00"}, {"idempotencyKey", "OPEN-payout"}});
  Answer no_cap = service_->call("POST", "/api/v1/drawer-payouts", payout, badr_);
  EXPECT_EQ(no_cap.status, 403);
  EXPECT_EQ(no_cap.message(), "لم يحدد المالك حداً للصرف من الدرج بعد");
  EXPECT_EQ(service_
                ->call("PUT", "/api/v1/settings/drawer-payouts",
                       {{"cap", "100.00"}, {"categories", {"FUEL", "TOOLS"}}}, badr_)
                .status,
            403);
  Answer rules = service_->call("PUT", "/api/v1/settings/drawer-payouts",
                                {{"cap", "100.00"}, {"categories", {"FUEL", "TOOLS"}}}, admin_);
  ASSERT_TRUE(rules.ok()) << rules.body;

  struct Case {
    const char* category;
    const char* amount;
    int status;
  };
  for (const Case& c : {Case{"FUEL", "100.01", 403}, Case{"RENT", "10.00", 403},
                        Case{"FUEL", "0", 400}, Case{"NOPE", "10.00", 400}}) {
    json body = payout;
    body["category"] = c.category;
    body["amount"] = c.amount;
    body["idempotencyKey"] = std::string("PAYOUT-") + c.category + c.amount;
    EXPECT_EQ(service_->call("POST", "/api/v1/drawer-payouts", body, badr_).status, c.status)
        << c.category << " " << c.amount;
  }
  made(admin_, "/api/v1/treasury/manual-addition",
       {{"amount", "500.00"},
        {"paymentMethod", "CASH"},
        {"reason", "رأس مال"},
        {"cashSessionId", ""},  // into the safe, not Badr's drawer
        {"idempotencyKey", "ADD-capital"}});
  std::int64_t before = treasury();
  made(badr_, "/api/v1/drawer-payouts", payout);
  Answer again = service_->call("POST", "/api/v1/drawer-payouts", payout, badr_);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(treasury(), before - 8000);
  Answer current = service_->call("GET", "/api/v1/cash-sessions/current", nullptr, badr_);
  EXPECT_EQ(current.data()["expectedCashPiastres"], 2000);
  EXPECT_EQ(current.data()["expensesEgp"], "80.00 جم");
  Answer open = service_->call("GET", "/api/v1/cash-sessions/open", nullptr, badr_);
  ASSERT_TRUE(open.ok());
  ASSERT_EQ(open.data()["items"].size(), 1u);
  EXPECT_EQ(open.data()["items"][0]["id"], shift.at("id"));
}

// Cash paid out may not take the treasury's cash below nothing: with 100.00 in
// cash, a 150.00 cash expense is refused naming the balance, unless the
// administrator confirms it (audited); other methods are not the drawer's cash.
TEST_F(CashSessions, CashPaidOutNeverTakesTheTreasuryBelowZero) {
  made(admin_, "/api/v1/treasury/manual-addition",
       {{"amount", "100.00"},
        {"paymentMethod", "CASH"},
        {"reason", "رأس مال"},
        {"idempotencyKey", "ADD-100"}});
  json expense = {{"expenseType", "VARIABLE"}, {"category", "TOOLS"},
                  {"amount", "150.00"},        {"paymentMethod", "CASH"},
                  {"description", "مقص"},      {"idempotencyKey", "EXP-150"}};
  for (const std::string& token : {amal_, admin_}) {
    Answer refused = service_->call("POST", "/api/v1/expenses", expense, token);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["error"]["code"], "TREASURY_BELOW_ZERO");
    EXPECT_NE(refused.message().find("100.00 جم"), std::string::npos) << refused.message();
  }
  json withdrawal = {{"amount", "100.01"},
                     {"paymentMethod", "CASH"},
                     {"reason", "سحب"},
                     {"idempotencyKey", "WD-100"}};
  EXPECT_EQ(service_->call("POST", "/api/v1/owner-withdrawals", withdrawal, admin_).status, 409);
  expense["confirmNegativeBalance"] = true;
  EXPECT_EQ(service_->call("POST", "/api/v1/expenses", expense, amal_).status, 409);
  EXPECT_EQ(service_->call("POST", "/api/v1/expenses", expense, admin_).status, 201);
  EXPECT_EQ(treasury(), -5000);
  json insta = expense;
  insta.erase("confirmNegativeBalance");
  insta["paymentMethod"] = "INSTAPAY";
  insta["idempotencyKey"] = "EXP-insta";
  EXPECT_EQ(service_->call("POST", "/api/v1/expenses", insta, amal_).status, 201);
}

}  // namespace
}  // namespace qimo::test
