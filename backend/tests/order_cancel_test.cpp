// Cancelling orders that money was taken on, on a small shop of its own with
// every figure worked out by hand: a deposit the shop keeps stays revenue and
// stays in the treasury once; a refund takes it out again; only a lead cancels
// an order with money on it, and every cancel is audited with the amount.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <set>

#include "service.h"

namespace qimo::test {
namespace {

// The details of every ORDER_CANCELLED event, by order id (read from the stopped service's file).
std::map<std::string, json> cancel_audits(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  sqlite3_stmt* stmt_raw = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db.get(),
                               "SELECT entity_id, details FROM audit_events WHERE kind = "
                               "'ORDER_CANCELLED'",
                               -1, &stmt_raw, nullptr),
            SQLITE_OK);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(stmt_raw, sqlite3_finalize);
  std::map<std::string, json> audits;
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    auto text = [&](int col) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), col)));
    };
    audits[text(0)] = json::parse(text(1));
  }
  return audits;
}

class OrderCancel : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<Service>(dir_.path() / "data");
    tokens_["ADMIN"] = service_->login("admin", kAdminPassword);
    for (const char* role : {"CASHIER", "MANAGER"}) {
      std::string username = std::string("cancel_") + role;
      made("/api/v1/users", {{"username", username},
                             {"password", "pass-1234"},
                             {"fullName", username},
                             {"roleNames", json::array({role})}});
      tokens_[role] = service_->login(username, "pass-1234");
    }
    customer_ = made("/api/v1/customers", {{"name", "مكتبة الأمل"}, {"phone", "0102"}})["id"];
  }

  json made(const std::string& path, const json& body) {
    Answer answer = service_->call("POST", path, body, tokens_["ADMIN"]);
    EXPECT_TRUE(answer.ok()) << path << " " << answer.body;
    return answer.data();
  }
  json read(const std::string& path) {
    Answer answer = service_->call("GET", path, nullptr, tokens_["ADMIN"]);
    EXPECT_TRUE(answer.ok()) << path << " " << answer.body;
    return answer.data();
  }
  std::string order(const char* type, const char* method, const char* price,
                    std::optional<const char*> paid = std::nullopt) {
    json body = {{"customerId", customer_},
                 {"paymentMethod", method},
                 {"items", json::array({{{"productType", type},
                                         {"itemDescription", "بند"},
                                         {"widthCm", nullptr},
                                         {"heightCm", nullptr},
                                         {"unitPrice", price},
                                         {"quantity", "1"}}})}};
    if (paid) body["paidAmount"] = *paid;
    return made("/api/v1/orders", body)["id"];
  }
  Answer cancel(const std::string& role, const std::string& id, json body) {
    body["reason"] = "طلب العميل";
    return service_->call("POST", "/api/v1/orders/" + id + "/cancel", body, tokens_[role]);
  }

  TempDir dir_;
  std::unique_ptr<Service> service_;
  std::map<std::string, std::string> tokens_;
  std::string customer_;
};

TEST_F(OrderCancel, AKeptDepositStaysRevenueOnceAndARefundLeavesTheDrawer) {
  // The client offers the cancel of a paid order to the roles admitted below.
  std::ifstream abilities(QIMO_ABILITIES);
  EXPECT_EQ(json::parse(abilities).at("cancelPaidOrder").get<std::set<std::string>>(),
            (std::set<std::string>{"ADMIN", "MANAGER"}));

  // A: 600.00 banner, 250.00 down in cash, 100.00 more by InstaPay (250.00 owed).
  // B: 400.00 mug paid in full by wallet. C: 80.00 sticker on account.
  std::string a = order("BANNER", "CASH", "600.00", "250.00");
  made("/api/v1/orders/" + a + "/payments",
       {{"amount", "100.00"}, {"paymentMethod", "INSTAPAY"}, {"idempotencyKey", "PAY-A"}});
  std::string b = order("MUG", "VODAFONE_CASH", "400.00");
  std::string c = order("STICKER", "DEFERRED", "80.00");
  // The cancel dialog reads what a refund would pay back, by method.
  EXPECT_EQ(read("/api/v1/orders/" + a)["collected_by_method"],
            json::parse(R"([{"method":"CASH","amount_piastres":25000},
                            {"method":"INSTAPAY","amount_piastres":10000}])"));
  EXPECT_EQ(read("/api/v1/treasury/actual-balance")["actualBalanceEgp"], "750.00 جم");

  // A cashier may cancel the unpaid order, not one with money on it; nothing moves.
  Answer refused = cancel("CASHIER", a, {{"keepPaid", true}});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.message(), "إلغاء طلب عليه مبالغ محصلة من صلاحية المدير فقط");
  EXPECT_EQ(cancel("CASHIER", b, json::object()).status, 403);
  EXPECT_EQ(read("/api/v1/orders/" + a)["status"], "IN_PRODUCTION");
  ASSERT_TRUE(cancel("CASHIER", c, json::object()).ok());
  EXPECT_EQ(cancel("MANAGER", a, {{"keepPaid", "yes"}}).status, 400);

  Answer kept = cancel("MANAGER", a, {{"keepPaid", true}});
  ASSERT_TRUE(kept.ok()) << kept.body;
  Answer refunded = cancel("ADMIN", b, {{"keepPaid", false}});
  ASSERT_TRUE(refunded.ok()) << refunded.body;
  // A repeat is told the order is cancelled already, whoever sends it.
  for (const auto& role : {"CASHIER", "MANAGER"}) {
    Answer again = cancel(role, a, {{"keepPaid", true}});
    EXPECT_EQ(again.status, 409) << role;
    EXPECT_EQ(again.message(), "هذا الطلب ملغي بالفعل");
  }

  struct Expected {
    std::string id;
    std::int64_t paid;
    const char* payment_status;
  };
  json listed = read("/api/v1/orders")["items"];
  for (const Expected& want :
       {Expected{a, 35000, "PARTIALLY_PAID"}, Expected{b, 0, "UNPAID"}, Expected{c, 0, "UNPAID"}}) {
    SCOPED_TRACE(want.id);
    json row;
    for (const auto& o : listed) {
      if (o["id"] == want.id) row = o;
    }
    for (const json& o : {row, read("/api/v1/orders/" + want.id)}) {
      EXPECT_EQ(o["status"], "CANCELLED");
      EXPECT_EQ(o["paid_amount_piastres"], want.paid);
      EXPECT_EQ(o["remaining_amount_piastres"], 0);
      EXPECT_EQ(o["payment_status"], want.payment_status);
    }
  }

  // Treasury: 750.00 taken, the wallet's 400.00 paid back: 350.00, all of it from A.
  json balance = read("/api/v1/treasury/actual-balance");
  EXPECT_EQ(balance["actualBalanceEgp"], "350.00 جم");
  EXPECT_TRUE(balance["reconciliation"]["matches"].get<bool>()) << balance;
  json flow = read("/api/v1/reports/cash-flow");
  EXPECT_EQ(flow["byMethod"], json({{"cashEgp", "250.00 جم"},
                                    {"vodafoneCashEgp", "0.00 جم"},
                                    {"instaPayEgp", "100.00 جم"},
                                    {"bankTransferEgp", "0.00 جم"}}));
  EXPECT_EQ(flow["outstandingEgp"], "0.00 جم");
  // Sales of the month: 1080.00 ordered, all cancelled; A's kept 350.00 remains.
  EXPECT_EQ(read("/api/v1/reports/monthly-pnl")["currentMonth"]["revenueEgp"], "350.00 جم");
  EXPECT_EQ(read("/api/v1/reports/dashboard-summary")["monthRevenueEgp"], "350.00");
  EXPECT_EQ(read("/api/v1/reports/profitability/order/" + a)["revenueEgp"], "350.00 جم");
  EXPECT_EQ(read("/api/v1/reports/profitability/order/" + b)["revenueEgp"], "0.00 جم");

  // The customer owes nothing and is owed nothing: A's cancellation forgives the
  // unpaid 250.00 only; B's forgives 400.00 and its refund pays 400.00 back.
  json statement = read("/api/v1/customers/" + customer_ + "/statement");
  EXPECT_EQ(statement["totalDebitEgp"], "1480.00 جم");   // 600 + 400 + 80 + refund 400
  EXPECT_EQ(statement["totalCreditEgp"], "1480.00 جم");  // 250 + 100 + 400 + 80 + 250 + 400
  EXPECT_EQ(statement["closingBalanceEgp"], "0.00 جم");
  std::multiset<std::string> cancellations;
  for (const auto& line : statement["lines"]) {
    if (line["kind"] == "CANCELLATION") cancellations.insert(line["creditEgp"]);
  }
  EXPECT_EQ(cancellations, (std::multiset<std::string>{"80.00 جم", "250.00 جم", "400.00 جم"}));

  service_->stop();
  auto audits = cancel_audits(dir_.path() / "data" / "qimo.sqlite3");
  ASSERT_EQ(audits.size(), 3u);  // the refused attempts left none
  EXPECT_EQ(audits[a]["keptPiastres"], 35000);
  EXPECT_FALSE(audits[a].contains("refundedPiastres"));
  EXPECT_EQ(audits[a]["paymentMethods"], json({{"CASH", 25000}, {"INSTAPAY", 10000}}));
  EXPECT_EQ(audits[b]["refundedPiastres"], 40000);
  EXPECT_EQ(audits[b]["paymentMethods"], json({{"VODAFONE_CASH", 40000}}));
  EXPECT_EQ(audits[c]["refundedPiastres"], 0);
  EXPECT_EQ(audits[c]["paymentMethods"], json::object());
  EXPECT_EQ(audits[a]["reason"], "طلب العميل");
}

}  // namespace
}  // namespace qimo::test
