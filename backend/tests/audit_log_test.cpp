// The audit log as managers read it, against the real service: who may read
// it, pages that miss nothing while events keep arriving, filters that narrow
// together, refusals in Arabic, and the order number and money of the events
// that matter most.
#include <gtest/gtest.h>

#include "clock.h"
#include "service.h"

namespace qimo::test {
namespace {

// Runs the log against a service of its own in a temporary folder, with the admin signed in and
// one account for each other role. Tests write through made, order and rename, then read the
// events back through page, as the manager unless they name another role. Tokens and account ids
// are kept by role name, so the acting user is chosen by a string. The set-up itself writes five
// USER_CREATED events, which totals must include; the sign-ins and the customer add none.
class AuditLog : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<Service>(dir_.path() / "data");
    admin_ = service_->login("admin", kAdminPassword);
    // MANAGER comes first on purpose: the log is newest first, so the last USER_CREATED event is
    // the manager's, and a later test relies on that.
    for (const char* role : {"MANAGER", "CASHIER", "WORKER", "ACCOUNTANT", "DESIGNER"}) {
      std::string name = std::string("audit_") + role;
      Answer made = service_->call("POST", "/api/v1/users",
                                   {{"username", name},
                                    {"password", "pass-1234"},
                                    {"fullName", std::string("موظف ") + role},
                                    {"roleNames", json::array({role})}},
                                   admin_);
      // A fatal failure here ends SetUp, and the test body is then not run with half the accounts.
      // This local variable hides the method of the same name until the loop ends.
      ASSERT_EQ(made.status, 201) << made.body;
      ids_[role] = made.data()["id"];
      tokens_[role] = service_->login(name, "pass-1234");
    }
    customer_ = made(admin_, "/api/v1/customers", {{"name", "مكتبة النور"}, {"phone", "0102"}})
                    .at("id")
                    .get<std::string>();
  }

  // Failure is recorded but does not stop the test; the empty object returned makes a later read
  // of a needed string throw instead of passing unnoticed.
  json made(const std::string& token, const std::string& path, const json& body) {
    Answer answer = service_->call("POST", path, body, token);
    EXPECT_TRUE(answer.ok()) << path << ": " << answer.body;
    return answer.ok() ? answer.data() : json::object();
  }

  // An order of one line; `paid` is the deposit of a cash order.
  json order(const char* type, const char* price, const char* method,
             std::optional<const char*> paid = std::nullopt) {
    // The quantity is 1 and there is one line, so the order's total is its price: "150.00" here is
    // 15000 piastres in the log.
    json body = {{"customerId", customer_},
                 {"paymentMethod", method},
                 {"items", json::array({{{"productType", type},
                                         {"itemDescription", "بند"},
                                         {"widthCm", nullptr},
                                         {"heightCm", nullptr},
                                         {"unitPrice", price},
                                         {"quantity", "1"}}})}};
    // Without a deposit the key is left out altogether, not sent as null.
    if (paid) body["paidAmount"] = *paid;
    return made(admin_, "/api/v1/orders", body);
  }

  // One USER_UPDATED event, written by the admin.
  void rename(const std::string& role, int n) {
    // `at` throws on a role that has no account; `[]` would add an empty id and send the request
    // to the wrong path.
    Answer answer = service_->call("PATCH", "/api/v1/users/" + ids_.at(role),
                                   {{"fullName", "اسم " + std::to_string(n)}}, admin_);
    ASSERT_TRUE(answer.ok()) << answer.body;
  }

  // The query carries its own "?" and may be empty. This reader expects 200, so tests of refusals
  // call the service directly.
  json page(const std::string& query, const std::string& role = "MANAGER") {
    Answer answer =
        service_->call("GET", "/api/v1/audit-events" + query, nullptr, tokens_.at(role));
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.body;
    return answer.ok() ? answer.data() : json::object();
  }

  // Counted from the local date. Tests use a day on either side of today, so passing midnight
  // during a run does not move events out of the range.
  static std::string day(int offset) { return format_date(add_days(today_local(), offset)); }

  // Declared before service_, so it is destroyed after it: the service has shut down by the time
  // its folder goes.
  TempDir dir_;
  std::unique_ptr<Service> service_;
  std::string admin_, customer_;
  std::map<std::string, std::string> tokens_, ids_;
};

TEST_F(AuditLog, OnlyAdminsAndManagersReadIt) {
  // page looks tokens up by role, and SetUp keeps the admin's apart from the map.
  tokens_["ADMIN"] = admin_;
  for (const char* role : {"ADMIN", "MANAGER"}) EXPECT_TRUE(page("", role).is_object()) << role;
  for (const char* role : {"CASHIER", "WORKER", "ACCOUNTANT", "DESIGNER"}) {
    Answer refused = service_->call("GET", "/api/v1/audit-events", nullptr, tokens_.at(role));
    EXPECT_EQ(refused.status, 403) << role;
    EXPECT_EQ(refused.message(), "ليس لديك صلاحية لتنفيذ هذا الإجراء.") << role;
  }
  // No token at all is 401, unlike the 403 for a known user without the right role.
  EXPECT_EQ(service_->call("GET", "/api/v1/audit-events").status, 401);
}

TEST_F(AuditLog, PagesCoverEveryEventOnceWhileNewOnesArrive) {
  for (int n = 0; n < 9; ++n) rename("WORKER", n);
  json first = page("?limit=4");
  const std::int64_t total = first["total"];
  EXPECT_EQ(total, 5 + 9);  // the five accounts made, then nine renames
  std::vector<std::int64_t> seen;
  json current = first;
  int arrivals = 0;
  // The 14 events come as pages of 4, 4, 4 and 2. That leaves three gaps with two arrivals each,
  // so six newcomers that must not show up in the walk.
  while (true) {
    ASSERT_LE(current["items"].size(), 4u);
    for (const auto& item : current["items"]) seen.push_back(item["id"]);
    if (current["nextCursor"].is_null()) break;
    // Two new events between every two pages.
    rename("CASHIER", ++arrivals);
    rename("CASHIER", ++arrivals);
    current = page("?limit=4&cursor=" + current["nextCursor"].get<std::string>());
    // A refused page comes back as an empty object, whose absent nextCursor would read as null and
    // end the walk as if it were complete.
    ASSERT_FALSE(current.empty());
    // The total counts the whole log as it stands now, not what the cursor has left: 16, 18, then
    // 20.
    EXPECT_EQ(current["total"], total + arrivals);
  }
  // Every event that stood at the first page, once each, newest first.
  EXPECT_EQ(static_cast<std::int64_t>(seen.size()), total);
  // Strictly falling ids prove both the order and the absence of repeats; with the size check
  // above, nothing is missing either.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i - 1], seen[i]);
  EXPECT_EQ(first["items"][0]["kind"], "USER_UPDATED");
  // All 20 events fit in one page of 200, so its last item is the oldest event, where the walk
  // must have ended.
  EXPECT_EQ(seen.back(), page("?limit=200")["items"].back()["id"]);

  // The newcomers lead the next first page; 50 to a page unless asked.
  json again = page("");
  EXPECT_EQ(again["total"], total + arrivals);
  EXPECT_GT(again["items"][0]["id"].get<std::int64_t>(), seen.front());
  // 14 + 6 = 20 is below the default of 50, so one page holds them all.
  EXPECT_EQ(again["items"].size(), static_cast<size_t>(total + arrivals));
}

TEST_F(AuditLog, FiltersNarrowTogether) {
  // Deferred orders take no money when made, so the two payments below are the only ORDER_PAYMENT
  // events.
  std::string first = order("MUG", "100.00", "DEFERRED")["id"];
  std::string second = order("MUG", "80.00", "DEFERRED")["id"];
  made(tokens_["MANAGER"], "/api/v1/orders/" + first + "/payments",
       {{"amount", "25.00"}, {"paymentMethod", "CASH"}, {"idempotencyKey", "PAY-A"}});
  made(tokens_["CASHIER"], "/api/v1/orders/" + second + "/payments",
       {{"amount", "30.50"}, {"paymentMethod", "INSTAPAY"}, {"idempotencyKey", "PAY-B"}});
  // Written by the admin, so a USER_UPDATED event exists but must drop out once the cashier's id
  // is added to the filter.
  rename("WORKER", 1);

  const std::string cashier = ids_["CASHIER"];
  // Starts with "&", so it can only follow another filter.
  const std::string around = "&dateFrom=" + day(-1) + "&dateTo=" + day(1);
  struct Case {
    std::string query;
    std::int64_t total;
  };
  // userId means who acted, not whom the event concerns: the cashier's own account creation, done
  // by the admin, is not counted in the total of 1. An unknown kind matches nothing and is no
  // error.
  for (const Case& c : std::vector<Case>{
           {"?kind=ORDER_PAYMENT", 2},
           {"?userId=" + cashier, 1},
           {"?kind=ORDER_PAYMENT&userId=" + cashier + around, 1},
           {"?kind=USER_UPDATED&userId=" + cashier, 0},
           {"?kind=ORDER_PAYMENT&dateFrom=" + day(1), 0},
           {"?kind=ORDER_PAYMENT&dateTo=" + day(-1), 0},
           {"?kind=NO_SUCH_KIND", 0},
       }) {
    json answer = page(c.query);
    EXPECT_EQ(answer["total"], c.total) << c.query;
    EXPECT_EQ(answer["items"].size(), static_cast<size_t>(c.total)) << c.query;
  }
  json payment = page("?kind=ORDER_PAYMENT&userId=" + cashier)["items"][0];
  EXPECT_EQ(payment["userName"], "موظف CASHIER");
  // 30.50 pounds are stored as the whole number 3050, so no rounding enters.
  EXPECT_EQ(payment["amountPiastres"], 3050);
  EXPECT_EQ(payment["details"]["paymentMethod"], "INSTAPAY");
  EXPECT_EQ(
      payment["orderNumber"],
      service_->call("GET", "/api/v1/orders/" + second, nullptr, admin_).data()["order_number"]);
}

TEST_F(AuditLog, BadQueriesAreRefusedInArabic) {
  // Limits 0 and 201 sit just outside the range 1 to 200. The long cursor overflows 64 bits, 30
  // February does not exist, 2026-1-5 lacks its zeros, and the last date range runs backwards.
  const std::vector<std::string> queries = {"?limit=0",
                                            "?limit=201",
                                            "?limit=ten",
                                            "?limit=-5",
                                            "?cursor=abc",
                                            "?cursor=0",
                                            "?cursor=-3",
                                            "?cursor=99999999999999999999",
                                            "?dateFrom=2026-02-30",
                                            "?dateTo=2026-1-5",
                                            "?dateFrom=2026-03-02&dateTo=2026-03-01",
                                            "?kind=" + std::string(101, 'A')};
  for (const std::string& query : queries) {
    Answer refused =
        service_->call("GET", "/api/v1/audit-events" + query, nullptr, tokens_["MANAGER"]);
    EXPECT_EQ(refused.status, 400) << query;
    // An accepted query need not have a message, and `at(0)` on an empty one would throw and hide
    // the remaining queries.
    if (refused.status != 400) continue;
    // Arabic letters lead with the UTF-8 bytes D8 to DB.
    auto lead = static_cast<unsigned char>(refused.message().at(0));
    // The cast to unsigned above matters: where char is signed, D8 would be negative and fail this
    // comparison.
    EXPECT_TRUE(lead >= 0xD8 && lead <= 0xDB) << query << ": " << refused.message();
  }
}

TEST_F(AuditLog, DeletesHandOversAndJobsNameTheirOrderAndMoney) {
  const std::string manager = tokens_["MANAGER"];
  // A 150.00 order taken on account, then deleted.
  json gone = order("DESIGN", "150.00", "DEFERRED");
  Answer deleted =
      service_->call("DELETE", "/api/v1/orders/" + gone["id"].get<std::string>(), nullptr, manager);
  ASSERT_TRUE(deleted.ok()) << deleted.body;
  // A 30.00 order with 10.00 paid, handed over owing 20.00.
  json owing = order("DESIGN", "30.00", "CASH", "10.00");
  // The caller must state the debt it accepts: 30.00 less 10.00 is 2000 piastres.
  made(manager, "/api/v1/orders/" + owing["id"].get<std::string>() + "/deliver",
       {{"confirmRemaining", 2000}});
  // A job of a third order, cancelled.
  json mug = order("MUG", "40.00", "DEFERRED");
  // The job is looked up by the order item's id; cancelling then needs the job's own id.
  std::string item = mug["items"][0]["id"];
  json job = service_->call("GET", "/api/v1/production/jobs/" + item, nullptr, admin_).data();
  made(manager, "/api/v1/production/jobs/" + job["id"].get<std::string>() + "/cancel",
       {{"reason", "خطأ في التصميم"}});

  // Three are enough although orders were made in between, because making an order, even with a
  // deposit, leaves no event here.
  json items = page("?limit=3")["items"];
  ASSERT_EQ(items.size(), 3u);
  struct Expected {
    // The number and amount are json so that null can be expected: a cancelled job carries no
    // money.
    const char* kind;
    json order_number;
    json amount;
  };
  const std::vector<Expected> expected = {{"JOB_CANCELLED", mug["order_number"], nullptr},
                                          {"ORDER_DELIVERED_OWING", owing["order_number"], 2000},
                                          {"ORDER_DELETED", gone["order_number"], 15000}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(items[i]["kind"], expected[i].kind);
    EXPECT_EQ(items[i]["orderNumber"], expected[i].order_number) << expected[i].kind;
    EXPECT_EQ(items[i]["amountPiastres"], expected[i].amount) << expected[i].kind;
    // The admin made the orders, but the manager did these three things and is the one named.
    EXPECT_EQ(items[i]["userId"], ids_["MANAGER"]);
    EXPECT_EQ(items[i]["userName"], "موظف MANAGER");
  }
  EXPECT_EQ(items[0]["entityType"], "production_jobs");
  EXPECT_EQ(items[0]["details"]["reason"], "خطأ في التصميم");
  EXPECT_EQ(items[2]["entityId"], gone["id"]);
}

TEST_F(AuditLog, AccountChangesKeepTheRolesNeverThePassword) {
  const std::string path = "/api/v1/users/" + ids_["CASHIER"];
  ASSERT_TRUE(
      service_->call("PATCH", path, {{"roleNames", json::array({"MANAGER"})}}, admin_).ok());
  ASSERT_TRUE(
      service_->call("PATCH", path + "/password", {{"newPassword", "Secret-9876"}}, admin_).ok());

  std::string admin_id;
  // SetUp keeps only the admin's token, so the id has to be found in the user list.
  for (const auto& user : service_->call("GET", "/api/v1/users", nullptr, admin_).data()["items"]) {
    if (user["username"] == "admin") admin_id = user["id"];
  }
  json items = page("?userId=" + admin_id)["items"];
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0]["kind"], "USER_PASSWORD_CHANGED");
  EXPECT_EQ(items[1]["kind"], "USER_UPDATED");
  EXPECT_EQ(items[1]["details"]["before"]["roles"], json({"CASHIER"}));
  EXPECT_EQ(items[1]["details"]["after"]["roles"], json({"MANAGER"}));
  EXPECT_EQ(items[1]["entityId"], ids_["CASHIER"]);
  json created = page("?kind=USER_CREATED&limit=200")["items"];
  ASSERT_EQ(created.size(), 5u);
  // Newest first, so the last is the first account SetUp made, the manager's.
  EXPECT_EQ(created.back()["details"]["roles"], json({"MANAGER"}));
  for (const auto& item : page("?limit=200")["items"]) {
    // The whole event is searched as text, keys included, so a field named "password" fails too.
    // The search minds case, which is why the kind USER_PASSWORD_CHANGED does not trip it.
    std::string text = item.dump();
    for (const char* secret : {"Secret-9876", "pass-1234", "password", "hash", "$argon"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
  }
}

}  // namespace
}  // namespace qimo::test
