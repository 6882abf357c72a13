// The service over HTTP: fields, refusals, pricing, production, sync,
// treasury and reports, against the real executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <regex>

#include "db.h"
#include "pg_server.h"
#include "service.h"

namespace qimo::test {
namespace {

// The service's answer when an idempotency key comes back with other content. Tests compare it in
// full, both with the message of a 409 and with the message of a REJECTED push result, so a change
// of wording in the service has to be made here too.
const std::string kKeyReused =
    "مفتاح منع التكرار مستخدم من قبل لعملية ببيانات مختلفة؛ لم يتم تسجيل هذه العملية";

// "1234.50 جم" (or "-12.00 جم") as piastres.
std::int64_t piastres_of(const json& text) {
  std::string s = text.get<std::string>();
  const std::string unit = " جم";
  // The space before the unit is part of the suffix, and the size test comes first so that the
  // subtraction cannot wrap round on a short text. A failed expectation does not stop the
  // function: the conversion below still runs and throws if the text does not begin with a number.
  EXPECT_TRUE(s.size() > unit.size() && s.substr(s.size() - unit.size()) == unit) << s;
  // stod reads the number and stops at the space before the unit. Rounding is needed because a
  // decimal fraction is seldom exact in a double: 0.29 * 100 comes out just under 29, and a plain
  // cast would make it 28.
  return std::llround(std::stod(s) * 100);
}

// One service process and one database serve all the tests of this fixture, except where a test
// starts a Service of its own. Records and money left by one test are therefore seen by the next,
// so tests either measure differences from a baseline or look up their own records by id. An
// absolute count or balance would depend on which tests ran before.
class Http : public ::testing::Test {
 protected:
  // Runs once, before the first test. The order matters: the folder and its index page exist
  // before the service is started with their path, the administrator signs in next, and only with
  // that token can the other accounts be created.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    std::filesystem::create_directories(dir_->path() / "web");
    std::ofstream(dir_->path() / "web" / "index.html") << "<!doctype html><title>QIMO</title>";
    service_ = std::make_unique<Service>(
        dir_->path() / "data",
        std::map<std::string, std::string>{{"QIMO_WEB_DIST", (dir_->path() / "web").string()}});
    admin_ = service_->login("admin", kAdminPassword);
    // Makes one account per role and keeps its token under the role's name, so tests can write
    // tokens_["WORKER"]. ADMIN is not in the map; its token is admin_. Asking the map for a name
    // it lacks quietly inserts and returns an empty token.
    for (const char* role : {"CASHIER", "WORKER", "ACCOUNTANT", "MANAGER", "DESIGNER"}) {
      std::string username = "user_" + std::string(role);
      Answer made = service_->call("POST", "/api/v1/users",
                                   {{"username", username},
                                    {"password", "pass-1234"},
                                    {"fullName", username},
                                    {"email", nullptr},
                                    {"phone", nullptr},
                                    {"roleNames", json::array({role})}},
                                   admin_);
      // ASSERT leaves the whole set-up at the first failure, so the roles after it get no token
      // and tests using them would then be refused for lack of one. The body is printed because it
      // holds the service's own reason.
      ASSERT_EQ(made.status, 201) << made.body;
      tokens_[role] = service_->login(username, "pass-1234");
    }
  }
  static void TearDownTestSuite() {
    // The service goes first because its data folder lies inside the temporary directory, which is
    // released after it.
    service_.reset();
    dir_.reset();
  }

  Service& service() { return *service_; }
  Answer as_admin(const std::string& method, const std::string& path, const json& body = nullptr) {
    return service_->call(method, path, body, admin_);
  }

  // Names and phones may repeat: nearly all callers get a customer with the same phone, and each
  // call still expects a new record with 201. EXPECT is used because ASSERT cannot be used in a
  // function that returns a value.
  std::string new_customer(const std::string& name = "عميل تجريبي") {
    Answer made = as_admin("POST", "/api/v1/customers",
                           {{"name", name}, {"phone", "01000000000"}, {"address", ""}});
    EXPECT_EQ(made.status, 201) << made.body;
    return made.data().at("id").get<std::string>();
  }

  // Price and quantity are json, not text, so that a test can send "1.5", 1.5 or Arabic digits
  // through the same helper. The height is null, which is fine for lines priced by quantity but
  // not for a product sold by area; those tests build their own line.
  static json line(const std::string& type, json price, json quantity) {
    return {{"productType", type}, {"itemDescription", "بند"}, {"widthCm", 300},
            {"heightCm", nullptr}, {"unitPrice", price},       {"quantity", quantity}};
  }

  // Each call registers a new customer and sends no idempotency key, so two equal calls make two
  // orders. No paidAmount is sent either: with CASH and the other immediate methods the order then
  // counts as paid in full, and with DEFERRED as unpaid.
  Answer new_order(const std::vector<json>& items, const std::string& method = "CASH") {
    return as_admin(
        "POST", "/api/v1/orders",
        {{"customerId", new_customer()}, {"paymentMethod", method}, {"items", json(items)}});
  }

  // The number includes orders left by earlier tests, so it is only of use as a difference between
  // two calls.
  std::int64_t order_count() { return as_admin("GET", "/api/v1/orders").data().at("items").size(); }

  // These are static because GoogleTest builds a new fixture object for each test; ordinary
  // members would be lost between tests. Being inline, they need no separate definition outside
  // the class.
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<Service> service_;
  static inline std::string admin_;
  static inline std::map<std::string, std::string> tokens_;
};

TEST_F(Http, LoginAnswersTokenAndUserAndRefusesWrongPasswords) {
  Answer ok = service().call("POST", "/api/v1/auth/login",
                             {{"username", "admin"}, {"password", kAdminPassword}});
  ASSERT_TRUE(ok.ok()) << ok.body;
  EXPECT_EQ(ok.data()["token"].get<std::string>().size(), 64u);
  const json& user = ok.data()["user"];
  EXPECT_EQ(user["username"], "admin");
  EXPECT_EQ(user["roles"], json({"ADMIN"}));
  EXPECT_TRUE(user.contains("id") && user.contains("full_name") && user.contains("is_active"));

  // A known name with a wrong password and a name that does not exist must give the same status
  // and the same text, so the answer does not tell which user names are taken.
  for (json body : {json{{"username", "admin"}, {"password", "wrong"}},
                    json{{"username", "nobody"}, {"password", "wrong"}}}) {
    Answer refused = service().call("POST", "/api/v1/auth/login", body);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.message(), "اسم المستخدم أو كلمة المرور غير صحيحة.");
  }
  // raw() sends the text as it stands, which call() with a json body could not do for malformed
  // JSON. The reply to it must still be a well-formed error object with a message.
  Answer garbage = service().raw("POST", "/api/v1/auth/login", "{not json");
  EXPECT_EQ(garbage.status, 400);
  EXPECT_FALSE(garbage.body["error"]["message"].get<std::string>().empty());
}

TEST_F(Http, TokensAndRolesDecideAccess) {
  struct Case {
    std::string method, path, role;
    int status;
  };
  // The rows for deleting an unknown order show the order of the checks: a cashier or accountant
  // gets 403 while a manager gets 404, so the role is judged before the record is looked up. In
  // the same way a POST with an empty body gives 403, not 400, to a role that may not write.
  const std::vector<Case> cases = {
      {"GET", "/api/v1/orders", "", 401},
      {"GET", "/api/v1/customers", "bad-token", 401},
      {"POST", "/api/v1/sync/push", "", 401},
      {"GET", "/api/v1/users", "CASHIER", 403},
      {"POST", "/api/v1/users", "MANAGER", 403},
      {"POST", "/api/v1/orders", "WORKER", 403},
      {"GET", "/api/v1/expenses", "CASHIER", 403},
      {"GET", "/api/v1/inventory/materials", "CASHIER", 403},
      {"GET", "/api/v1/reports/monthly-pnl", "WORKER", 403},
      {"PATCH", "/api/v1/workflows/x", "MANAGER", 403},
      {"DELETE", "/api/v1/orders/unknown", "ACCOUNTANT", 403},
      {"DELETE", "/api/v1/orders/unknown", "CASHIER", 403},
      {"DELETE", "/api/v1/orders/unknown", "MANAGER", 404},
      {"GET", "/api/v1/orders", "WORKER", 200},
      {"GET", "/api/v1/production/jobs/unknown", "WORKER", 404},
      {"GET", "/api/v1/reports/dashboard-summary", "WORKER", 200},
      {"GET", "/api/v1/reports/monthly-pnl", "ACCOUNTANT", 200},
      {"GET", "/api/v1/customers", "ACCOUNTANT", 200},
      {"GET", "/api/v1/products", "CASHIER", 200},
  };
  for (const auto& c : cases) {
    // The role column has three readings: empty means no token, a name found in tokens_ means that
    // user's token, and anything else, such as "bad-token", is sent as the token itself. count()
    // is asked first because indexing the map with an unknown name would add it.
    std::string token = c.role.empty() ? "" : tokens_.count(c.role) ? tokens_[c.role] : c.role;
    Answer answer = service().call(c.method, c.path, json::object(), token);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path << " as " << c.role;
    if (c.status >= 400) {
      EXPECT_FALSE(answer.message().empty());
    }
  }
}

TEST_F(Http, RefusesBadInputWithArabicMessages) {
  std::string customer = new_customer();
  // Builds a body that is right in everything but what the row changes. A null customer_id stands
  // for the real customer made above, so a 400 is due to the item or the method and a 404 to the
  // customer. The method is json so that a row could send something other than text.
  auto order = [&](std::vector<json> items, json method = "CASH", json customer_id = nullptr) {
    return json{{"customerId", customer_id.is_null() ? json(customer) : customer_id},
                {"paymentMethod", method},
                {"items", json(items)}};
  };
  struct Case {
    std::string path;
    json body;
    int status;
  };
  // Prices take at most two decimals and quantities at most three, so "1.005" is refused as a
  // price and "1.0001" as a quantity. A comma is refused rather than read as a decimal point or a
  // thousands mark: "1,5" could otherwise pass as 1.5 or 15. An unknown customer or order is 404;
  // a value that is wrong in itself is 400.
  const std::vector<Case> cases = {
      {"/api/v1/orders", order({line("BANNER", "1,5", "1")}), 400},
      {"/api/v1/orders", order({line("BANNER", "abc", "1")}), 400},
      {"/api/v1/orders", order({line("BANNER", "-5", "1")}), 400},
      {"/api/v1/orders", order({line("BANNER", "1.005", "1")}), 400},
      {"/api/v1/orders", order({line("BANNER", "10", "0")}), 400},
      {"/api/v1/orders", order({line("BANNER", "10", "1.0001")}), 400},
      {"/api/v1/orders", order({line("BANNER", "10", "")}), 400},
      {"/api/v1/orders", order({line("BANNER", "1e3", "1")}), 400},
      {"/api/v1/orders", order({}), 400},
      {"/api/v1/orders", order({line("BANNER", "10", "1")}, "BITCOIN"), 400},
      {"/api/v1/orders", order({line("BANNER", "10", "1")}, "CASH", "no-such-customer"), 404},
      {"/api/v1/orders", order({json{{"productType", "BANNER"}}}), 400},
      {"/api/v1/customers", {{"name", "  "}, {"phone", "010"}}, 400},
      {"/api/v1/customers", {{"name", 5}, {"phone", "010"}}, 400},
      {"/api/v1/expenses",
       {{"expenseType", "FIXED"},
        {"category", "RENT"},
        {"amount", "1,000"},
        {"paymentMethod", "CASH"},
        {"description", "x"}},
       400},
      {"/api/v1/orders/unknown/cancel", {{"reason", "x"}}, 404},
      {"/api/v1/inventory/materials",
       {{"name", "x"}, {"unitOfMeasure", "BARREL"}, {"latestPurchasePrice", "1"}},
       400},
  };
  for (const auto& c : cases) {
    // All rows are sent as the administrator, so no refusal can come from a missing right and hide
    // that the input check did not work.
    Answer answer = as_admin("POST", c.path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.path << " " << c.body;
    EXPECT_FALSE(answer.body["success"].get<bool>());
    EXPECT_FALSE(answer.message().empty());
  }
  // Two different failures with one status: the first text is not JSON at all, the second is valid
  // JSON but an array where an object is needed.
  EXPECT_EQ(service().raw("POST", "/api/v1/orders", "[1,2", admin_).status, 400);
  EXPECT_EQ(service().raw("POST", "/api/v1/orders", "[1,2]", admin_).status, 400);
  // Nine mebibytes of "x" are not JSON either, so the expected 413 shows that the size is judged
  // before the content; a parser reached first would have led to 400.
  Answer huge =
      service().raw("POST", "/api/v1/customers", std::string(9 * 1024 * 1024, 'x'), admin_);
  EXPECT_EQ(huge.status, 413);
  EXPECT_FALSE(huge.message().empty());
  EXPECT_EQ(as_admin("GET", "/api/v1/orders/no-such-order").status, 404);
  EXPECT_EQ(as_admin("GET", "/api/v1/no-such-endpoint").status, 404);
}

TEST_F(Http, PricesOrdersExactlyAndTotalsTheLinesRoundedHalfUp) {
  struct Case {
    std::vector<json> items;
    std::int64_t total;
  };
  // Each line is rounded to a whole piastre, half up, and only then added. The rows with two equal
  // lines tell this apart from rounding the sum: 12.35 × 1.5 is 1852.5 piastres, so two lines make
  // 1853 + 1853 = 3706, while rounding their sum once would give 3705. Likewise 0.5 + 0.5 piastre
  // gives 2, not 1.
  const std::vector<Case> cases = {
      {{line("BANNER", "150.00", "1.000")}, 15000},
      {{line("BANNER", "10.00", "10.000"), line("STICKER", "150", "1")}, 25000},
      {{line("BANNER", "0.05", "0.500")}, 3},                                // 2.5 piastres
      {{line("BANNER", "0.01", "0.500"), line("MUG", "0.01", "0.500")}, 2},  // each line rounds
      {{line("BANNER", "12.35", "1.500"), line("MUG", "12.35", "1.500")}, 3706},  // 1853 + 1853
      {{line("BANNER", "١٥٠٫٥٠", "٢")}, 30100},  // Arabic-Indic digits
      {{line("BANNER", " 99.9 ", "3")}, 29970},
      {{line("BANNER", 12.5, 2)}, 2500},  // JSON numbers
  };
  for (const auto& c : cases) {
    Answer made = new_order(c.items);
    ASSERT_EQ(made.status, 201) << made.body;
    EXPECT_EQ(made.data()["total_amount_piastres"], c.total) << json(c.items);
    EXPECT_EQ(made.data()["paid_amount_piastres"], c.total);
    // Adds up the printed lines separately from the total, so that an invoice whose lines do not
    // add up to its own total fails here even if the total is the expected one.
    std::int64_t lines = 0;
    for (const auto& item : made.data()["items"])
      lines += item["line_total_piastres"].get<std::int64_t>();
    EXPECT_EQ(lines, c.total) << json(c.items);
    // regex_match needs the whole text to fit: ORD, then groups of four, two and four digits.
    // Extra characters before or after would fail.
    EXPECT_TRUE(std::regex_match(made.data()["order_number"].get<std::string>(),
                                 std::regex(R"(ORD-\d{4}-\d{2}-\d{4})")));
  }
  // A priced line that rounds to nothing is refused rather than given away.
  EXPECT_EQ(new_order({line("BANNER", "0.01", "0.499")}).status, 400);
  // A product type the service does not know is still accepted and priced, here 20 × 1 = 2000
  // piastres. Deferred payment leaves all of it owing, in contrast to the immediate methods, which
  // are booked as paid when the order is made.
  Answer deferred = new_order({line("NOT_A_TYPE", "20", "1")}, "DEFERRED");
  ASSERT_EQ(deferred.status, 201) << deferred.body;
  EXPECT_EQ(deferred.data()["payment_status"], "UNPAID");
  EXPECT_EQ(deferred.data()["paid_amount_piastres"], 0);
  EXPECT_EQ(deferred.data()["remaining_amount_piastres"], 2000);
  EXPECT_EQ(deferred.data()["status"], "READY");  // no workflow for that type: nothing to make

  Answer paid = new_order({line("BANNER", "20", "1")}, "VODAFONE_CASH");
  EXPECT_EQ(paid.data()["payment_status"], "FULLY_PAID");
  EXPECT_EQ(paid.data()["remaining_amount_piastres"], 0);

  // The list carries the fields the orders screen reads.
  json first = as_admin("GET", "/api/v1/orders").data()["items"][0];
  for (const char* key : {"id", "order_number", "customer_name", "customer_phone",
                          "total_amount_piastres", "paid_amount_piastres",
                          "remaining_amount_piastres", "status", "payment_status", "created_at"}) {
    EXPECT_TRUE(first.contains(key)) << key;
  }
}

TEST_F(Http, ProductionWalksEveryStepToReady) {
  // Two lines give two separate production jobs. The order may become READY only when both are
  // finished, which is why its status is checked after the loop over the items and not inside it.
  Answer made = new_order({line("BANNER", "100", "1"), line("MUG", "50", "2")});
  ASSERT_EQ(made.status, 201);
  std::string order_id = made.data()["id"];
  EXPECT_EQ(made.data()["status"], "IN_PRODUCTION");

  Answer detail = service().call("GET", "/api/v1/orders/" + order_id, nullptr, tokens_["WORKER"]);
  ASSERT_TRUE(detail.ok());
  ASSERT_EQ(detail.data()["items"].size(), 2u);
  for (const auto& item : detail.data()["items"]) {
    // The job is read by the id of the order's line. The transition calls further down need the
    // job's own id, which is taken from this answer; the two ids are not interchangeable there.
    Answer job = service().call("GET", "/api/v1/production/jobs/" + item["id"].get<std::string>(),
                                nullptr, tokens_["WORKER"]);
    ASSERT_TRUE(job.ok()) << job.body;
    EXPECT_EQ(job.data()["status"], "IN_PROGRESS");
    // A reference into `job`, which is a snapshot from before any move. Its step ids and roles
    // stay right while the loop works, but its statuses do not change, so the result is read again
    // at the end.
    const json& steps = job.data()["steps"];
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(job.data()["current_step_id"], steps[0]["step_definition_id"]);

    // Only the step in progress may be finished.
    Answer skip = service().call("PATCH", "/api/v1/production/steps/transition",
                                 {{"productionJobId", job.data()["id"]},
                                  {"stepDefinitionId", steps[2]["step_definition_id"]},
                                  {"newStatus", "COMPLETED"},
                                  {"notes", "x"}},
                                 tokens_["WORKER"]);
    // The first step is still in progress here, so finishing the third is a conflict with the
    // job's state: 409, not 400. The job must be unchanged by it, as the loop below starts from
    // the first step again.
    EXPECT_EQ(skip.status, 409);
    EXPECT_FALSE(skip.message().empty());

    // Workers and designers finish the steps of their own role; a manager any step.
    for (const auto& step : steps) {
      json move = {{"productionJobId", job.data()["id"]},
                   {"stepDefinitionId", step["step_definition_id"]},
                   {"newStatus", "COMPLETED"},
                   {"notes", "الانتقال للمرحلة التالية من صالة الورشة"}};
      // Picks a role that is certain to be the wrong one: DESIGNER for a worker's step, WORKER for
      // any other. The refused try comes before the allowed one on the same step, so the success
      // that follows also shows that the refusal did not finish the step.
      std::string role = step["required_role"];
      std::string other = role == "WORKER" ? "DESIGNER" : "WORKER";
      Answer refused =
          service().call("PATCH", "/api/v1/production/steps/transition", move, tokens_[other]);
      EXPECT_EQ(refused.status, 403) << step;
      EXPECT_NE(refused.message().find("لا يمكنك إنهاء هذه المرحلة"), std::string::npos);
      // A step that belongs to neither of the two workshop roles is finished by the manager, who
      // may finish any step. This keeps the test independent of which roles the two workflows
      // name.
      std::string mover = role == "WORKER" || role == "DESIGNER" ? role : "MANAGER";
      Answer moved =
          service().call("PATCH", "/api/v1/production/steps/transition", move, tokens_[mover]);
      ASSERT_TRUE(moved.ok()) << moved.body;
    }
    Answer done = as_admin("GET", "/api/v1/production/jobs/" + item["id"].get<std::string>());
    EXPECT_EQ(done.data()["status"], "COMPLETED");
    // With no step left the current step is null rather than the id of the last one; a client can
    // use that as the sign that nothing is in progress.
    EXPECT_TRUE(done.data()["current_step_id"].is_null());
    for (const auto& step : done.data()["steps"]) EXPECT_EQ(step["status"], "COMPLETED");
  }
  EXPECT_EQ(as_admin("GET", "/api/v1/orders/" + order_id).data()["status"], "READY");
}

TEST_F(Http, TheBoardReadsEveryOpenJobOnceInPromisedOrderWithoutMoney) {
  // Places an order with one line, and so with one job, which lets the test find the job by its
  // order id. A null due date means the field is left out of the body, not sent as null.
  auto order_with = [&](json due, json item) {
    json body = {{"customerId", new_customer("عميل اللوحة")},
                 {"paymentMethod", "CASH"},
                 {"items", json::array({item})}};
    if (!due.is_null()) body["dueDate"] = due;
    Answer made = as_admin("POST", "/api/v1/orders", body);
    EXPECT_EQ(made.status, 201) << made.body;
    // value() gives an empty id if the order was refused, so the lambda does not throw; the
    // failure is reported by the expectation above and by the look-ups later.
    return made.data().value("id", std::string());
  };
  // Written out in full because line() sends no height, and the card is checked for both sizes.
  json banner = {{"productType", "BANNER"}, {"itemDescription", "بانر واجهة"},
                 {"widthCm", 300},          {"heightCm", 200},
                 {"unitPrice", "100"},      {"quantity", "2"}};
  // The orders are made in exactly the reverse of the order the board must show: undated first,
  // then the later date, then the earlier one. A board sorted by creation time would therefore
  // fail. One promise has a time of day and the other does not, so the two forms must also compare
  // properly with each other.
  std::string undated = order_with(nullptr, line("MUG", "50", "3"));
  std::string later = order_with("2020-01-05", banner);
  std::string earlier = order_with("2020-01-01T10:00:00.000Z", line("MUG", "50", "1"));
  // This one has the earliest date of the four. If cancelled jobs were not left out it would stand
  // before the others, so its absence is really due to the cancelling.
  std::string cancelled = order_with("2019-12-01", line("MUG", "50", "1"));
  ASSERT_TRUE(as_admin("POST", "/api/v1/orders/" + cancelled + "/cancel", {{"reason", "x"}}).ok());

  // A malformed promise is refused in Arabic and nothing is stored.
  Answer bad = as_admin("POST", "/api/v1/orders",
                        {{"customerId", new_customer()},
                         {"paymentMethod", "CASH"},
                         {"dueDate", "2020-02-30"},
                         {"items", json::array({line("MUG", "50", "1")})}});
  // 30 February has the right shape and a valid month, so a check of the pattern alone would let
  // it through; the date has to be tested against the calendar.
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.message().find("موعد التسليم"), std::string::npos);

  Answer board = service().call("GET", "/api/v1/production/jobs", nullptr, tokens_["WORKER"]);
  ASSERT_TRUE(board.ok()) << board.body;
  // Maps an order id to its position on the board. The positions are only compared with one
  // another, because open jobs left by other tests may stand between them.
  std::map<std::string, size_t> place;
  const json& items = board.data()["items"];
  for (size_t i = 0; i < items.size(); ++i) {
    const json& job = items[i];
    place[job["order_id"]] = i;
    EXPECT_NE(job["order_id"], cancelled);
    // The floor sees what the card needs, nothing of the money or the phone.
    for (const auto& [key, value] : job.items()) {
      // The words are looked for anywhere inside a field's name, so total_amount_piastres,
      // paid_amount_piastres and customer_phone would all be caught, and so would a new field of
      // the same kind.
      for (const char* secret : {"phone", "piastres", "Egp", "price", "paid"}) {
        EXPECT_EQ(key.find(secret), std::string::npos) << key;
      }
    }
  }
  // Must come before the comparisons: indexing the map with a missing id would insert position 0
  // and make an absent job look like the first on the board.
  ASSERT_TRUE(place.count(undated) && place.count(later) && place.count(earlier));
  EXPECT_LT(place[earlier], place[later]);
  EXPECT_LT(place[later], place[undated]);
  // A reference into `board`, used down to the end of the test. It keeps the state from before the
  // step is finished, which is what the later comparison needs.
  const json& card = items[place[later]];
  EXPECT_EQ(card["dueDate"], "2020-01-05");
  // The promise keeps the hour when the counter gave one.
  EXPECT_EQ(items[place[earlier]]["dueDate"], "2020-01-01T10:00:00.000Z");
  EXPECT_TRUE(items[place[undated]]["dueDate"].is_null());
  EXPECT_EQ(card["customer_name"], "عميل اللوحة");
  EXPECT_EQ(card["item_description"], "بانر واجهة");
  // Quantities are held in thousandths: the "2" sent above is 2000. This allows three decimals
  // without floating point.
  EXPECT_EQ(card["quantity_scaled"], 2000);
  EXPECT_EQ(card["width_cm"], 300);
  EXPECT_EQ(card["height_cm"], 200);
  EXPECT_FALSE(card["order_number"].get<std::string>().empty());
  EXPECT_FALSE(card["order_created_at"].get<std::string>().empty());
  ASSERT_EQ(card["steps"].size(), 4u);
  EXPECT_EQ(card["current_step_id"], card["steps"][0]["step_definition_id"]);
  EXPECT_FALSE(card["steps"][0]["required_role"].get<std::string>().empty());

  // Those outside the workshop do not read it.
  EXPECT_EQ(service().call("GET", "/api/v1/production/jobs", nullptr, tokens_["CASHIER"]).status,
            403);
  EXPECT_EQ(service().call("GET", "/api/v1/production/jobs").status, 401);

  // Revalidated by its ETag until a step is finished; then the new state.
  // (Answers are kept per set of roles, so the tag is the worker's own.)
  const std::string tag = board.headers["ETag"];
  // With an empty tag the conditional requests below would prove nothing, so the test stops here.
  ASSERT_FALSE(tag.empty());
  // The token must be the same worker's as for the first read. Nothing has changed in between, so
  // the service answers 304 and the client goes on using what it has.
  EXPECT_EQ(service()
                .call("GET", "/api/v1/production/jobs", nullptr, tokens_["WORKER"],
                      {{"If-None-Match", tag}})
                .status,
            304);
  // Sent as the manager, who may finish a step whatever role it asks for, so the test does not
  // depend on who the first step of a banner belongs to.
  Answer moved = service().call("PATCH", "/api/v1/production/steps/transition",
                                {{"productionJobId", card["id"]},
                                 {"stepDefinitionId", card["current_step_id"]},
                                 {"newStatus", "COMPLETED"},
                                 {"notes", "x"}},
                                tokens_["MANAGER"]);
  ASSERT_TRUE(moved.ok()) << moved.body;
  // Sends the old tag again. A full 200 with a different tag shows that finishing a step made the
  // kept answer out of date; a 304 here would leave the workshop looking at the old step.
  Answer after = service().call("GET", "/api/v1/production/jobs", nullptr, tokens_["WORKER"],
                                {{"If-None-Match", tag}});
  ASSERT_EQ(after.status, 200);
  EXPECT_NE(after.headers["ETag"], tag);
  for (const auto& job : after.data()["items"]) {
    // The board also holds jobs of other orders, whose steps need not be completed, so only the
    // job that was moved is checked.
    if (job["id"] != card["id"]) continue;
    EXPECT_EQ(job["steps"][0]["status"], "COMPLETED");
    EXPECT_EQ(job["current_step_id"], job["steps"][1]["step_definition_id"]);
  }
}

TEST_F(Http, JobsFollowCatalogueProductsAndSurviveWorkflowEdits) {
  json workflows = as_admin("GET", "/api/v1/workflows").data();
  // The number the service comes with. A test that added a workflow to the shared database would
  // change it, so such a test needs a service of its own.
  ASSERT_EQ(workflows.size(), 7u);
  json laser;
  for (const auto& w : workflows) {
    if (w["product_type"] == "LASER") laser = w;
  }
  // The product is tied to the laser workflow by id. The order below names only the product, so
  // the job can get its steps in no other way than through this link.
  Answer product =
      as_admin("POST", "/api/v1/products",
               {{"name", "دروع"}, {"workflow_id", laser["id"]}, {"default_unit", "قطعة"}});
  ASSERT_EQ(product.status, 201) << product.body;
  std::string product_id = product.data()["id"];

  // The product's id goes in the productType field, the same field that elsewhere holds a built-in
  // type such as "BANNER". The service has to try it as a product to find the workflow.
  Answer made = new_order({line(product_id, "10", "1")});
  std::string item_id = as_admin("GET", "/api/v1/orders/" + made.data()["id"].get<std::string>())
                            .data()["items"][0]["id"];
  // Read before the workflow is edited. The steps in this answer are used after the edit, to
  // finish the job by the step ids it was started with.
  Answer job = as_admin("GET", "/api/v1/production/jobs/" + item_id);
  EXPECT_EQ(job.data()["workflow_name"], laser["name"]);

  // Replaces the name and cuts the steps down to one. If a running job read its steps from the
  // workflow and not from what it was given at the start, the four moves below would fail.
  Answer edited =
      as_admin("PATCH", "/api/v1/workflows/" + laser["id"].get<std::string>(),
               {{"name", "مسار ليزر جديد"},
                {"steps", json::array({{{"stepName", "قص"}, {"requiredRole", "WORKER"}}})}});
  ASSERT_TRUE(edited.ok()) << edited.body;
  EXPECT_EQ(edited.data()["steps"].size(), 1u);
  // The running job keeps its four steps and can still be finished.
  for (const auto& step : job.data()["steps"]) {
    // No notes are sent here, unlike in the other transitions, so the field has to remain
    // optional.
    Answer moved = as_admin("PATCH", "/api/v1/production/steps/transition",
                            {{"productionJobId", job.data()["id"]},
                             {"stepDefinitionId", step["step_definition_id"]},
                             {"newStatus", "COMPLETED"}});
    ASSERT_TRUE(moved.ok()) << moved.body;
  }

  // A product used by an order cannot be deleted, only switched off.
  EXPECT_EQ(as_admin("DELETE", "/api/v1/products/" + product_id).status, 409);
  ASSERT_TRUE(as_admin("PATCH", "/api/v1/products/" + product_id, {{"is_active", false}}).ok());
  auto listed = [&](const std::string& query) {
    // The answer is kept in a variable because a temporary inside the range of a for loop can be
    // destroyed before the first pass, leaving the loop with rows that no longer exist.
    Answer products = as_admin("GET", "/api/v1/products" + query);
    for (const auto& p : products.data()) {
      if (p["id"] == product_id) return true;
    }
    return false;
  };
  // A switched-off product leaves the ordinary list but is still there when asked for, so old
  // orders that use it can go on naming it.
  EXPECT_FALSE(listed(""));
  EXPECT_TRUE(listed("?includeInactive=true"));

  // Cancelling a job records the reason and the materials choice.
  Answer other = new_order({line("VINYL", "5", "1")});
  std::string other_item =
      as_admin("GET", "/api/v1/orders/" + other.data()["id"].get<std::string>())
          .data()["items"][0]["id"];
  // Reads the job by its line's id to learn the job's own id. The endpoint takes both: further
  // down the same path is called with the job's id.
  std::string other_job = as_admin("GET", "/api/v1/production/jobs/" + other_item).data()["id"];
  // Only an administrator or a manager cancels a whole job.
  for (const char* role : {"WORKER", "DESIGNER"}) {
    Answer refused =
        service().call("POST", "/api/v1/production/jobs/" + other_job + "/cancel",
                       {{"reason", "x"}, {"returnMaterialsToInventory", false}}, tokens_[role]);
    EXPECT_EQ(refused.status, 403) << role;
  }
  // Checked between the refusals and the real cancel, so that a refusal which had nevertheless
  // cancelled the job would be noticed.
  EXPECT_EQ(as_admin("GET", "/api/v1/production/jobs/" + other_job).data()["status"],
            "IN_PROGRESS");
  Answer cancelled = as_admin("POST", "/api/v1/production/jobs/" + other_job + "/cancel",
                              {{"reason", "تلف الخامة"}, {"returnMaterialsToInventory", false}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.body;
  EXPECT_EQ(cancelled.data()["status"], "CANCELLED");
  EXPECT_EQ(cancelled.data()["cancel_reason"], "تلف الخامة");
  // The choice is stored as an explicit false; a missing or null value would not compare equal and
  // would fail.
  EXPECT_EQ(cancelled.data()["return_materials_to_inventory"], false);
}

TEST_F(Http, ProductsCarryAUniqueCodeAndADefaultPrice) {
  // The code is sent with blanks around it and must be stored without them. Otherwise " RU-1 " and
  // "RU-1" would count as two codes and the clash below would not be found.
  Answer made = as_admin("POST", "/api/v1/products",
                         {{"name", "رول أب"}, {"code", " RU-1 "}, {"default_price", "150.50"}});
  ASSERT_EQ(made.status, 201) << made.body;
  std::string id = made.data()["id"];
  EXPECT_EQ(made.data()["code"], "RU-1");
  EXPECT_EQ(made.data()["default_price_piastres"], 15050);

  // A second product cannot take the same code; the first may keep its own.
  Answer clash = as_admin("POST", "/api/v1/products", {{"name", "آخر"}, {"code", "RU-1"}});
  EXPECT_EQ(clash.status, 409) << clash.body;
  // Sending a product its own code again is what a form does when it saves all its fields. The
  // test for duplicates therefore has to leave out the product being changed.
  EXPECT_TRUE(as_admin("PATCH", "/api/v1/products/" + id, {{"code", "RU-1"}}).ok());
  EXPECT_EQ(
      as_admin("POST", "/api/v1/products", {{"name", "سعر"}, {"default_price", "12,5"}}).status,
      400);

  Answer cleared =
      as_admin("PATCH", "/api/v1/products/" + id, {{"default_price", ""}, {"code", ""}});
  ASSERT_TRUE(cleared.ok()) << cleared.body;
  EXPECT_TRUE(cleared.data()["default_price_piastres"].is_null());
  EXPECT_TRUE(cleared.data()["code"].is_null());
  // The price can be sent in two ways: default_price is text in pounds, so "150.50" became 15050
  // above, while default_price_piastres is a whole number taken as it is, so 2500 means 25.00.
  Answer priced = as_admin("PATCH", "/api/v1/products/" + id, {{"default_price_piastres", 2500}});
  EXPECT_EQ(priced.data()["default_price_piastres"], 2500);

  // An order line sent by the product's id names the product for the workshop board.
  Answer order = new_order({line(id, "25", "2")});
  ASSERT_TRUE(order.ok()) << order.body;
  Answer detail = as_admin("GET", "/api/v1/orders/" + order.data()["id"].get<std::string>());
  // The line was sent with an id as its productType; without the product's name beside it the
  // workshop would be shown only that id.
  EXPECT_EQ(detail.data()["items"][0]["product_name"], "رول أب");
}

TEST_F(Http, CancelAndDeleteOrders) {
  // Paid in cash at once, so the order has had money on it. That decides the deletion below:
  // cancelling refunds the money but the order still cannot be removed.
  Answer made = new_order({line("BANNER", "40", "1")});
  std::string id = made.data()["id"];
  // A reason made only of blanks counts as none. The order must stay open after this refusal,
  // since the next cancel of the same order is expected to succeed.
  EXPECT_EQ(as_admin("POST", "/api/v1/orders/" + id + "/cancel", {{"reason", "  "}}).status, 400);
  Answer cancelled = as_admin("POST", "/api/v1/orders/" + id + "/cancel", {{"reason", "خطأ"}});
  ASSERT_TRUE(cancelled.ok());
  EXPECT_EQ(cancelled.data()["status"], "CANCELLED");
  EXPECT_EQ(as_admin("POST", "/api/v1/orders/" + id + "/cancel", {{"reason", "x"}}).status, 409);
  std::string item = cancelled.data()["items"][0]["id"];
  // Cancelling the order also cancels the jobs of its lines; otherwise the workshop would go on
  // making something nobody will pay for.
  EXPECT_EQ(as_admin("GET", "/api/v1/production/jobs/" + item).data()["status"], "CANCELLED");

  // Its money was collected (and refunded): it stays on record.
  Answer kept = service().call("DELETE", "/api/v1/orders/" + id, nullptr, tokens_["MANAGER"]);
  EXPECT_EQ(kept.status, 409);
  // An order with no money on it goes entirely.
  std::string unpaid = new_order({line("BANNER", "40", "1")}, "DEFERRED").data()["id"];
  Answer deleted =
      service().call("DELETE", "/api/v1/orders/" + unpaid, nullptr, tokens_["MANAGER"]);
  ASSERT_TRUE(deleted.ok()) << deleted.body;
  EXPECT_FALSE(deleted.data()["message"].get<std::string>().empty());
  EXPECT_EQ(as_admin("GET", "/api/v1/orders/" + unpaid).status, 404);
}

TEST_F(Http, SyncPushAppliesEachKeyOnceAndCreatesQueuedCustomers) {
  // Baselines, since the shared database already holds orders and customers. Both are compared
  // after two pushes and must have grown by exactly one.
  auto before = order_count();
  auto customers_before = as_admin("GET", "/api/v1/customers").data()["items"].size();
  json operation = {{"operationId", "018f3a5b-abc123def-0000"},
                    {"entityType", "orders"},
                    {"entityId", nullptr},
                    {"action", "INSERT"},
                    {"idempotencyKey", "IDEM-ORD-1765000000001"},
                    {"clientTimestamp", "2026-08-30T09:15:00.000Z"},
                    {"payload",
                     {{"customer", {{"name", "عميل بدون اتصال"}, {"phone", "01099999999"}}},
                      {"paymentMethod", "DEFERRED"},
                      {"items", json::array({line("BANNER", "150.00", "1.000")})}}}};
  // A copy that differs in its ids and in one price with a comma. It has a key of its own, so it
  // is judged by its content and not taken for a repeat of the good operation.
  json bad = operation;
  bad["operationId"] = "018f3a5b-bad000000-0000";
  bad["idempotencyKey"] = "IDEM-ORD-1765000000002";
  bad["payload"]["items"][0]["unitPrice"] = "1,5";
  json push = {
      {"clientId", "CLIENT-WEB-APP"}, {"deviceName", "test"}, {"operations", {operation, bad}}};

  Answer first = as_admin("POST", "/api/v1/sync/push", push);
  ASSERT_TRUE(first.ok()) << first.body;
  // Results come back in the order in which the operations were sent, one for each. The refused
  // second operation does not undo the first, and the request as a whole still succeeds, so a
  // client has to look at each status. This reference needs `first` to stay alive, as it is used
  // again after the second push.
  const json& results = first.data()["results"];
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["operationId"], operation["operationId"]);
  EXPECT_EQ(results[0]["status"], "SYNCED");
  EXPECT_EQ(results[0]["alreadyProcessed"], false);
  EXPECT_EQ(results[1]["status"], "REJECTED");
  EXPECT_EQ(results[1]["alreadyProcessed"], false);
  EXPECT_FALSE(results[1]["message"].get<std::string>().empty());

  Answer second = as_admin("POST", "/api/v1/sync/push", push);
  // The second push is the same in all respects, as when the first answer was lost on the way. The
  // same entityId comes back, so the client can still link its local order to the stored one.
  EXPECT_EQ(second.data()["results"][0]["alreadyProcessed"], true);
  EXPECT_EQ(second.data()["results"][0]["entityId"], results[0]["entityId"]);
  EXPECT_EQ(order_count(), before + 1);
  // The customer was created from the name and phone inside the payload. It must not be created
  // again on the repeat, even though the payload is sent in full both times.
  EXPECT_EQ(as_admin("GET", "/api/v1/customers").data()["items"].size(), customers_before + 1);

  // A worker's token does not create orders; the operation stays undelivered.
  operation["idempotencyKey"] = "IDEM-ORD-1765000000003";
  // The operation carries a new key but its old operationId. With the old key it could have been
  // answered as already processed, and the worker's missing right would not have been tested.
  Answer worker =
      service().call("POST", "/api/v1/sync/push",
                     {{"clientId", "CLIENT-WEB-APP"}, {"operations", json::array({operation})}},
                     tokens_["WORKER"]);
  EXPECT_NE(worker.data()["results"][0]["status"], "SYNCED");
  EXPECT_EQ(worker.data()["results"][0]["alreadyProcessed"], false);
}

TEST_F(Http, KeysAreBoundToTheirContent) {
  auto balance = [&] {
    return piastres_of(
        as_admin("GET", "/api/v1/treasury/actual-balance").data()["actualBalanceEgp"]);
  };
  json order = {{"customerId", new_customer()},
                {"paymentMethod", "CASH"},
                {"items", json::array({line("BANNER", "10", "1")})},
                {"idempotencyKey", "IDEM-ORD-1765000000500-k3y0a"}};
  // order_again means the same as the original although its price is written "10.00" instead of
  // "10"; other_order costs 11 and is really different. A key has to be compared by meaning, not
  // by the text of the request.
  json other_order = order, order_again = order;
  other_order["items"][0]["unitPrice"] = "11";
  order_again["items"][0]["unitPrice"] = "10.00";
  // Describes one kind of write: where to send it, which list counts its records, the same content
  // in another form, a different content under the same key, and the change of the balance in
  // piastres.
  struct Case {
    const char* what;
    std::string path, list;
    json body, repeat, other;  // repeat: the same content written another way
    std::int64_t moves;        // what the write does to the balance
  };
  json expense = {{"expenseType", "FIXED"}, {"category", "RENT"},
                  {"amount", "10.00"},      {"paymentMethod", "CASH"},
                  {"description", "إيجار"}, {"idempotencyKey", "EXP-1765000000500-k3y0b"}};
  json withdrawal = {{"amount", "7.50"},
                     {"paymentMethod", "CASH"},
                     {"reason", "سحب"},
                     {"idempotencyKey", "WTH-1765000000500-k3y0c"}};
  json addition = {{"amount", "33"},
                   {"paymentMethod", "CASH"},
                   {"reason", "إيداع"},
                   {"idempotencyKey", "ADD-1765000000500-k3y0d"}};
  json customer = {{"name", "عميل بمفتاح"},
                   {"phone", "01011112222"},
                   {"idempotencyKey", "CUS-1765000000500-k3y0e"}};
  // Takes the body by value, so the original stays as it is and each row of the table gets its own
  // changed copy.
  auto with = [](json body, const char* key, json value) {
    body[key] = std::move(value);
    return body;
  };
  // The addition first: the cash paid out after it comes from it.
  const std::vector<Case> cases = {
      {"addition", "/api/v1/treasury/manual-addition", "/api/v1/treasury/manual-additions",
       addition, with(addition, "amount", 33), with(addition, "paymentMethod", "INSTAPAY"), 3300},
      {"expense", "/api/v1/expenses", "/api/v1/expenses", expense, with(expense, "amount", "10"),
       with(expense, "amount", "12.00"), -1000},
      {"withdrawal", "/api/v1/owner-withdrawals", "/api/v1/owner-withdrawals", withdrawal,
       with(withdrawal, "amount", "٧٫٥"), with(withdrawal, "reason", "سحب آخر"), -750},
      {"customer", "/api/v1/customers", "/api/v1/customers", customer,
       with(customer, "address", ""), with(customer, "phone", "01099990000"), 0},
      {"order", "/api/v1/orders", "/api/v1/orders", order, order_again, other_order, 1000},
  };
  // Each kind is sent four times under one key: the original, the same again, the same in other
  // words, and something different. Only the first may count. The order of the rows matters for
  // the cash: 3300 comes in first and covers the 1000 and 750 that go out after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Read for each row from the list named in it. The order's customer was registered before the
    // loop, so making it does not disturb the count of the customer row.
    auto count = [&] { return as_admin("GET", c.list).data()["items"].size(); };
    auto records = count();
    auto before = balance();
    Answer first = as_admin("POST", c.path, c.body);
    ASSERT_EQ(first.status, 201) << first.body;
    // A repeat is answered with 200 instead of 201 and with the id of the first record, which is
    // how a client can tell that nothing new was made.
    for (const json& body : {c.body, c.repeat}) {
      Answer again = as_admin("POST", c.path, body);
      EXPECT_EQ(again.status, 200) << again.body;
      EXPECT_EQ(again.data()["id"], first.data()["id"]);
    }
    // The same key with other content is a conflict. Answering with the stored record instead
    // would make the client believe that its different data had been saved.
    Answer other = as_admin("POST", c.path, c.other);
    EXPECT_EQ(other.status, 409) << other.body;
    EXPECT_FALSE(other.body["success"].get<bool>());
    EXPECT_EQ(other.message(), kKeyReused);
    EXPECT_EQ(count(), records + 1);
    // Taken after all four requests: the balance has moved by a single write, for example by 3300
    // for the addition and not by 6600 or more.
    EXPECT_EQ(balance() - before, c.moves);
  }
  // A key is bound to its kind of write too.
  Answer crossed = as_admin("POST", "/api/v1/owner-withdrawals",
                            with(withdrawal, "idempotencyKey", expense["idempotencyKey"]));
  // The expense has already used this key, so a withdrawal cannot have it even though no
  // withdrawal was ever made under it.
  EXPECT_EQ(crossed.status, 409);

  // Through the push: the same order under its key is already processed, another
  // order under that key is refused and stays queued.
  auto push = [&](const json& payload) {
    // Both calls of this lambda use the same operationId and the same key and differ only in the
    // payload. Whether the push counts as a repeat or as a conflict is therefore decided by the
    // content under the key.
    json operation = {{"operationId", "018f3a5b-k3y000000-0000"},
                      {"entityType", "orders"},
                      {"entityId", nullptr},
                      {"action", "INSERT"},
                      {"idempotencyKey", order["idempotencyKey"]},
                      {"clientTimestamp", "2026-08-30T09:15:00.000Z"},
                      {"payload", payload}};
    Answer answer = as_admin("POST", "/api/v1/sync/push",
                             {{"clientId", "CLIENT-WEB-APP"},
                              {"deviceName", "test"},
                              {"operations", json::array({operation})}});
    EXPECT_TRUE(answer.ok()) << answer.body;
    // The return type is deduced as a plain json value, so the result is copied out before the
    // local answer is destroyed.
    return answer.data()["results"][0];
  };
  auto orders = order_count();
  // In a push the key belongs to the operation and not to the payload, so it is taken out here.
  // The service must still find the content equal to the one stored by the direct request.
  json payload = order;
  payload.erase("idempotencyKey");
  json same = push(payload);
  EXPECT_EQ(same["status"], "SYNCED");
  EXPECT_EQ(same["alreadyProcessed"], true);
  // This POST is itself a repeat under the known key, so it makes no new order; it only gives back
  // the stored one, whose id the push must have returned.
  EXPECT_EQ(same["entityId"], as_admin("POST", "/api/v1/orders", order).data()["id"]);
  other_order.erase("idempotencyKey");
  json refused = push(other_order);
  EXPECT_EQ(refused["status"], "REJECTED");
  EXPECT_EQ(refused["alreadyProcessed"], false);
  EXPECT_EQ(refused["message"], kKeyReused);
  EXPECT_EQ(order_count(), orders);
}

TEST_F(Http, QueuedOrderUsesTheCustomerItsFormRegistered) {
  // Someone of the same name and phone was registered before; the form's own
  // registration (answer lost) made another record under its key.
  json person = {{"name", "عميل مكرر الاسم"}, {"phone", "01055554444"}};
  // Two records with the same name and phone now exist, one without a key and one with. Looking
  // the customer up by name and phone could find the wrong one.
  ASSERT_EQ(as_admin("POST", "/api/v1/customers", person).status, 201);
  json keyed = person;
  keyed["idempotencyKey"] = "CUS-1765000000600-f0rm1";
  Answer registered = as_admin("POST", "/api/v1/customers", keyed);
  ASSERT_EQ(registered.status, 201);
  // Counted after both registrations, so any increase later can only come from the push.
  auto customers = as_admin("GET", "/api/v1/customers").data()["items"].size();

  json operation = {{"operationId", "018f3a5b-f0rm00000-0000"},
                    {"entityType", "orders"},
                    {"entityId", nullptr},
                    {"action", "INSERT"},
                    {"idempotencyKey", "IDEM-ORD-1765000000600-f0rm2"},
                    {"clientTimestamp", "2026-08-30T09:15:00.000Z"},
                    {"payload",
                     {{"customer", keyed},
                      {"paymentMethod", "CASH"},
                      {"items", json::array({line("MUG", "5", "1")})}}}};
  Answer pushed = as_admin("POST", "/api/v1/sync/push",
                           {{"clientId", "CLIENT-WEB-APP"},
                            {"deviceName", "test"},
                            {"operations", json::array({operation})}});
  ASSERT_EQ(pushed.data()["results"][0]["status"], "SYNCED") << pushed.body;
  std::string order_id = pushed.data()["results"][0]["entityId"];
  // The order has to belong to the record made under the key, not to the earlier namesake, and the
  // count below shows that no third customer was made either.
  EXPECT_EQ(as_admin("GET", "/api/v1/orders/" + order_id).data()["customer_id"],
            registered.data()["id"]);
  EXPECT_EQ(as_admin("GET", "/api/v1/customers").data()["items"].size(), customers);
}

TEST_F(Http, CancellingAPaidOrderRefundsItOnce) {
  auto balance = [&] { return as_admin("GET", "/api/v1/treasury/actual-balance").data(); };
  auto collected = [&] {
    return piastres_of(as_admin("GET", "/api/v1/reports/cash-flow").data()["totalCollectedEgp"]);
  };
  // Both figures include money from earlier tests, so only their changes are compared.
  std::int64_t cash_before = piastres_of(balance()["actualBalanceEgp"]), in_before = collected();
  Answer made = new_order({line("BANNER", "200", "1")}, "INSTAPAY");
  std::string id = made.data()["id"];
  ASSERT_EQ(made.data()["paid_amount_piastres"], 20000);
  EXPECT_EQ(piastres_of(balance()["actualBalanceEgp"]) - cash_before, 20000);

  Answer cancelled = as_admin("POST", "/api/v1/orders/" + id + "/cancel", {{"reason", "استرداد"}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.body;
  json listed;
  Answer list = as_admin("GET", "/api/v1/orders");
  // Finds the order's row in the list. The cancel's own answer and this row are then put through
  // the same checks, since the detail and the list could otherwise differ on what a cancelled
  // order owes.
  for (const auto& order : list.data()["items"]) {
    if (order["id"] == id) listed = order;
  }
  for (const json& order : {cancelled.data(), listed}) {
    EXPECT_EQ(order["status"], "CANCELLED");
    EXPECT_EQ(order["paid_amount_piastres"], 0);
    EXPECT_EQ(order["remaining_amount_piastres"], 0);
    EXPECT_EQ(order["payment_status"], "UNPAID");
    // The total keeps its 20000 while both paid and remaining are 0. For a cancelled order the
    // remaining amount is therefore not simply total minus paid; that would show 200.00 still to
    // be collected from the customer.
    EXPECT_EQ(order["total_amount_piastres"], 20000);
  }
  json after = balance();
  EXPECT_EQ(piastres_of(after["actualBalanceEgp"]), cash_before);
  // Needs a database whose figures still agree. TreasuryKeepsAndReconcilesTheBalance changes an
  // expense directly in the shared database, so this test has to stay before it in the order of
  // running.
  EXPECT_TRUE(after["reconciliation"]["matches"].get<bool>());
  // The refund also lowers the collected total; a cash flow that counted only payments would stay
  // 20000 too high.
  EXPECT_EQ(collected(), in_before);

  // Neither a second cancel nor deleting the order moves the money again.
  EXPECT_EQ(as_admin("POST", "/api/v1/orders/" + id + "/cancel", {{"reason", "x"}}).status, 409);
  // Refused because the order has had money on it. Both refusals are followed by a fresh look at
  // the balance and the collected total, since a second refund would show there.
  EXPECT_EQ(as_admin("DELETE", "/api/v1/orders/" + id).status, 409);
  EXPECT_EQ(piastres_of(balance()["actualBalanceEgp"]), cash_before);
  EXPECT_EQ(collected(), in_before);
}

// On a fresh service with a fixed set of orders (lines that round, several
// customers and payment methods, a deferred order and a refunded one), the
// monthly statement, both rankings and the cash flow tell the same revenue.
TEST_F(Http, ReportsAgreeOnTheSameOrdersForAnyPeriod) {
  TempDir dir;  // a service of its own: only these orders
  // Declared after the directory, so it is destroyed before it and does not lose its data folder
  // while it is running.
  Service service(dir.path());
  std::string token = service.login("admin", kAdminPassword);
  auto call = [&](const std::string& method, const std::string& path, const json& body = nullptr) {
    Answer answer = service.call(method, path, body, token);
    EXPECT_TRUE(answer.ok()) << path << " " << answer.body;
    return answer;
  };
  auto customer = [&](const char* name, const char* phone) {
    return call("POST", "/api/v1/customers", {{"name", name}, {"phone", phone}}).data()["id"];
  };
  auto item = [](const char* type, const char* price, const char* quantity) {
    return json{{"productType", type}, {"itemDescription", "بند"}, {"widthCm", nullptr},
                {"heightCm", nullptr}, {"unitPrice", price},       {"quantity", quantity}};
  };
  json a = customer("أ", "0101"), b = customer("ب", "0102"), c = customer("ج", "0103");
  auto order = [&](const json& who, const char* method, json items) {
    return call("POST", "/api/v1/orders",
                {{"customerId", who}, {"paymentMethod", method}, {"items", std::move(items)}})
        .data();
  };
  // The amounts are chosen so that rounding shows. This order is 1853 + 1853 = 3706 piastres and
  // the next 1 + 1 + 3 = 5; then come 3330 + 42 = 3372, 1822 + 99 = 1921 deferred, and 86.
  // Together that is 9090. A report that multiplied summed quantities, or rounded only at the end,
  // would come to a different figure.
  order(a, "CASH", {item("BANNER", "12.35", "1.500"), item("MUG", "12.35", "1.500")});
  order(b, "VODAFONE_CASH",
        {item("STICKER", "0.01", "0.500"), item("STICKER", "0.01", "0.500"),
         item("BANNER", "0.05", "0.500")});
  order(a, "INSTAPAY", {item("TSHIRT", "99.99", "0.333"), item("MUG", "3.33", "0.125")});
  order(c, "DEFERRED", {item("BANNER", "7.77", "2.345"), item("VINYL", "0.99", "1.005")});
  order(c, "BANK_TRANSFER", {item("LASER", "1.11", "0.777")});
  // A large round amount: if any report failed to leave out the cancelled order, it would be off
  // by 100000 piastres and not by a few.
  json refunded = order(b, "CASH", {item("MUG", "1000", "1")});
  call("POST", "/api/v1/orders/" + refunded["id"].get<std::string>() + "/cancel",
       {{"reason", "استرداد"}});

  // The reference figure is taken from the orders' own totals and not written as a constant, so
  // the reports are compared with what the order list really shows: 9090 for the orders above.
  std::int64_t listed = 0;
  Answer orders = call("GET", "/api/v1/orders");
  for (const auto& o : orders.data()["items"]) {
    if (o["status"] != "CANCELLED") listed += o["total_amount_piastres"].get<std::int64_t>();
  }
  time_t now = time(nullptr);
  char today[16], first[16], year[16];
  // Dates are formed in local time, as a day in these reports is a calendar day. Ten characters
  // and the terminating zero fit well in the buffers.
  strftime(today, sizeof today, "%Y-%m-%d", localtime(&now));
  strftime(first, sizeof first, "%Y-%m-01", localtime(&now));
  strftime(year, sizeof year, "%Y-01-01", localtime(&now));
  // Adds the rows of a ranking. The sum can equal the whole revenue only if no row is cut off, so
  // the limit of 10 has to be no less than the number of rows: there are six product types and
  // three customers here.
  auto sum = [&](const std::string& path, const std::string& from) {
    std::int64_t total = 0;
    Answer rows = call("GET", path + "?dateFrom=" + from + "&dateTo=" + today + "&limit=10");
    for (const auto& row : rows.data()) {
      total += piastres_of(row["totalRevenueEgp"]);
    }
    return total;
  };
  json pnl = call("GET", std::string("/api/v1/reports/monthly-pnl?dateTo=") + today).data();
  EXPECT_EQ(piastres_of(pnl["currentMonth"]["revenueEgp"]), listed);
  // All the orders were made just now, so a period beginning today, on the first of the month or
  // on the first of the year must give the same sum. A slip at the edge of a period would show in
  // one of them.
  for (const std::string& from : {std::string(today), std::string(first), std::string(year)}) {
    SCOPED_TRACE(from);
    EXPECT_EQ(sum("/api/v1/reports/top-products", from), listed);
    EXPECT_EQ(sum("/api/v1/reports/top-customers", from), listed);
    json cash =
        call("GET", "/api/v1/reports/cash-flow?dateFrom=" + from + "&dateTo=" + today).data();
    // Revenue is either collected or still owed. Here 7169 piastres were paid and 1921 are
    // deferred, which gives the 9090 again; the refunded order is in neither part.
    EXPECT_EQ(piastres_of(cash["totalCollectedEgp"]) + piastres_of(cash["outstandingEgp"]), listed);
  }
  EXPECT_EQ(sum("/api/v1/reports/top-products", "2020-01-01"), listed);
  EXPECT_TRUE(call("GET", "/api/v1/reports/top-products?dateFrom=2020-01-01&dateTo=2020-01-31")
                  .data()
                  .empty());
}

TEST_F(Http, SyncPullCursorMovesForward) {
  auto pull = [&](json cursor) {
    return as_admin("POST", "/api/v1/sync/pull",
                    {{"clientId", "CLIENT-WEB-APP"}, {"lastSyncCursor", cursor}, {"limit", 100}});
  };
  // A null cursor asks for everything from the beginning, which is what a new client does.
  Answer start = pull(nullptr);
  ASSERT_TRUE(start.ok());
  // The loop goes on while a page says that more follows. It stops at the last page without having
  // taken that page's cursor, so one more pull after it is needed before the position is really at
  // the end.
  std::string cursor = start.data()["newCursor"];
  while (pull(cursor).data()["hasMore"].get<bool>()) cursor = pull(cursor).data()["newCursor"];
  cursor = pull(cursor).data()["newCursor"];
  Answer idle = pull(cursor);
  // With nothing new, the cursor stays the same and the list is empty. If it moved on by itself, a
  // client could not tell that it is up to date.
  EXPECT_EQ(idle.data()["newCursor"], cursor);
  EXPECT_TRUE(idle.data()["changes"].empty());
  new_customer();
  Answer moved = pull(cursor);
  EXPECT_NE(moved.data()["newCursor"], cursor);
  // The first change after the old cursor is the customer just made, so nothing from before the
  // cursor is sent again.
  EXPECT_EQ(moved.data()["changes"][0]["entityType"], "customers");
  EXPECT_EQ(pull("not a cursor").status, 400);
}

TEST_F(Http, TreasuryKeepsAndReconcilesTheBalance) {
  auto balance = [&] { return as_admin("GET", "/api/v1/treasury/actual-balance").data(); };
  auto piastres = [](const json& text) {
    std::string s = text.get<std::string>();
    const std::string unit = " جم";
    EXPECT_TRUE(s.size() > unit.size() && s.substr(s.size() - unit.size()) == unit) << s;
    // The same conversion as in piastres_of: the nearest whole piastre, because a product of
    // doubles may fall just below it.
    return std::llround(std::stod(s) * 100);
  };
  json start = balance();
  std::int64_t before = piastres(start["actualBalanceEgp"]);

  ASSERT_EQ(as_admin("POST", "/api/v1/treasury/manual-addition",
                     {{"amount", "100.00"},
                      {"paymentMethod", "CASH"},
                      {"reason", "رأس مال"},
                      {"idempotencyKey", "ADD-1-aaaaa"}})
                .status,
            201);
  // The amount is written in Arabic digits with the Arabic decimal mark and means 30.50. It is
  // booked as 3050 piastres, which the sum below relies on.
  json expense = {{"expenseType", "FIXED"}, {"category", "RENT"},
                  {"amount", "٣٠٫٥٠"},      {"paymentMethod", "CASH"},
                  {"description", "إيجار"}, {"idempotencyKey", "EXP-1-bbbbb"}};
  ASSERT_EQ(as_admin("POST", "/api/v1/expenses", expense).status, 201);
  // Sent twice under one key, but the expected balance further down contains the 3050 only once.
  Answer repeat = as_admin("POST", "/api/v1/expenses", expense);
  EXPECT_TRUE(repeat.ok());
  EXPECT_EQ(repeat.data()["alreadyProcessed"], true);
  ASSERT_EQ(as_admin("POST", "/api/v1/owner-withdrawals",
                     {{"amount", "20"},
                      {"paymentMethod", "INSTAPAY"},
                      {"reason", "سحب"},
                      {"idempotencyKey", "WTH-1-ccccc"}})
                .status,
            201);
  Answer order = new_order({line("BANNER", "50", "1")});
  Answer deferred = new_order({line("BANNER", "70", "1")}, "DEFERRED");

  json after = balance();
  // 10000 added, 3050 spent, 2000 withdrawn and 5000 from the cash order make 9950. The deferred
  // order of 70.00 is left out on purpose: no money has come in for it.
  EXPECT_EQ(piastres(after["actualBalanceEgp"]) - before, 10000 - 3050 - 2000 + 5000);
  EXPECT_TRUE(after["reconciliation"]["matches"].get<bool>());
  // Both the flag and the printed difference are checked. This needs a database that nobody has
  // changed from outside, so the deliberate change at the end of this test has to remain its last
  // action.
  EXPECT_EQ(after["reconciliation"]["discrepancyEgp"], "0.00 جم");

  // Cancelling a paid order pays the money back.
  as_admin("POST", "/api/v1/orders/" + order.data()["id"].get<std::string>() + "/cancel",
           {{"reason", "استرداد"}});
  EXPECT_EQ(piastres(balance()["actualBalanceEgp"]) - before, 10000 - 3050 - 2000);

  Answer additions = as_admin("GET", "/api/v1/treasury/manual-additions");
  // The newest addition comes first: the expected 100.00 is the one made above, not an earlier
  // one. Unlike the balance, this field is a number without the unit.
  EXPECT_EQ(additions.data()["items"][0]["amountEgp"], "100.00");
  EXPECT_EQ(additions.data()["items"][0]["added_by_username"], "admin");

  // A change behind the service's back shows as a discrepancy.
  Db(database_location(dir_->path() / "data"))
      .exec(
          "UPDATE expenses SET amount_piastres = amount_piastres + 1 WHERE "
          "idempotency_key = 'EXP-1-bbbbb'");
  // The expense is now one piastre larger in its table, while the balance kept by the service has
  // not moved. Recalculating from the records therefore differs by 0.01. The change is not undone,
  // so tests that run later can only compare the discrepancy with what they found.
  json tampered = balance();
  EXPECT_FALSE(tampered["reconciliation"]["matches"].get<bool>());
  EXPECT_EQ(tampered["reconciliation"]["discrepancyEgp"], "0.01 جم");
}

TEST_F(Http, ReportsCoverTheRequestedPeriodWithoutCancelledOrders) {
  auto top = [&](const std::string& from, const std::string& to) {
    return as_admin(
        "GET", "/api/v1/reports/top-products?dateFrom=" + from + "&dateTo=" + to + "&limit=10");
  };
  time_t now = time(nullptr);
  char today[16];
  strftime(today, sizeof today, "%Y-%m-%d", localtime(&now));
  // Finds the revenue text of one product type. The return type is given because the branches
  // differ: one yields a json value and the other a literal.
  auto revenue_of = [&](const json& rows, const std::string& type) -> std::string {
    for (const auto& row : rows) {
      if (row["productType"] == type) return row["totalRevenueEgp"];
    }
    return "";
  };
  // 220 × 3 = 660.00 is the whole TSHIRT revenue expected below. That is an absolute figure, so no
  // other test may leave a live TSHIRT order in the shared service. The second order, of 1000.00,
  // is cancelled and must not be in it.
  new_order({line("TSHIRT", "220", "3")});
  Answer cancelled = new_order({line("TSHIRT", "1000", "1")});
  as_admin("POST", "/api/v1/orders/" + cancelled.data()["id"].get<std::string>() + "/cancel",
           {{"reason", "x"}});
  Answer now_rows = top(today, today);
  ASSERT_TRUE(now_rows.ok()) << now_rows.body;
  EXPECT_EQ(revenue_of(now_rows.data(), "TSHIRT"), "660.00 جم");
  EXPECT_TRUE(top("2020-01-01", "2020-01-31").data().empty());
  // Two sorts of bad period: a month that does not exist, and two valid dates in the wrong order.
  // Both are refused; an empty report would look like a period without sales.
  EXPECT_EQ(top("2020-13-01", "2020-01-31").status, 400);
  EXPECT_EQ(top("2020-02-01", "2020-01-31").status, 400);

  Answer customers = as_admin("GET", std::string("/api/v1/reports/top-customers?dateFrom=") +
                                         today + "&dateTo=" + today + "&limit=10");
  ASSERT_TRUE(customers.ok());
  EXPECT_TRUE(customers.data()[0].contains("totalOutstandingEgp"));

  Answer pnl = as_admin("GET", "/api/v1/reports/monthly-pnl");
  ASSERT_TRUE(pnl.ok());
  for (const char* key : {"monthStr", "revenueEgp", "cogsEgp", "expensesEgp", "netProfitEgp"}) {
    EXPECT_TRUE(pnl.data()["currentMonth"].contains(key)) << key;
  }
  EXPECT_TRUE(pnl.data()["growthPercent"].is_number());
  Answer cash = as_admin("GET", "/api/v1/reports/cash-flow");
  EXPECT_TRUE(cash.data()["byMethod"].contains("vodafoneCashEgp"));

  Answer summary = as_admin("GET", "/api/v1/reports/dashboard-summary");
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary.data()["last7DaysRevenue"].size(), 7u);
  // The seven days end with today, so the last entry, at index 6, carries today's date even if
  // nothing was sold.
  EXPECT_EQ(summary.data()["last7DaysRevenue"][6]["day"], today);
  // In the summary the amount comes without the currency unit, unlike in the other reports, so
  // piastres_of cannot be used on it.
  EXPECT_EQ(summary.data()["monthRevenueEgp"].get<std::string>().find(" جم"), std::string::npos);
  // Revenue and treasury figures reach only those who see the treasury or the reports.
  for (std::string role : {"CASHIER", "WORKER", "DESIGNER", "ACCOUNTANT", "MANAGER"}) {
    Answer seen =
        service().call("GET", "/api/v1/reports/dashboard-summary", nullptr, tokens_[role]);
    ASSERT_TRUE(seen.ok()) << role;
    // Of these five roles only two may see the figures. For the others the fields must be missing
    // altogether; contains() would also find a field that is null or zero. The count of active
    // orders is open to all five.
    bool figures = role == "ACCOUNTANT" || role == "MANAGER";
    for (const char* key : {"monthRevenueEgp", "todayRevenueEgp", "treasury", "last7DaysRevenue",
                            "totalOwnerWithdrawalsEgp"}) {
      EXPECT_EQ(seen.data().contains(key), figures) << role << " " << key;
    }
    EXPECT_TRUE(seen.data().contains("activeOrdersCount")) << role;
  }

  std::string id = cancelled.data()["id"];
  // The order was cancelled above, yet its profitability can still be asked for; only an unknown
  // id gives 404.
  Answer profit = as_admin("GET", "/api/v1/reports/profitability/order/" + id);
  EXPECT_EQ(profit.data()["orderNumber"], cancelled.data()["order_number"]);
  EXPECT_EQ(as_admin("GET", "/api/v1/reports/profitability/order/unknown").status, 404);
}

TEST_F(Http, MaterialsStoreListedUnitsAndExactQuantities) {
  struct Case {
    const char* sent;
    const char* stored;
  };
  // The names a client sends are not always those that are stored: SQUARE_METER becomes SQM,
  // KILOGRAM becomes KG and PACK becomes ROLL, while PIECE and METER stay. Code that reads
  // materials back has to expect the stored names.
  for (const auto& c : std::vector<Case>{{"PIECE", "PIECE"},
                                         {"SQUARE_METER", "SQM"},
                                         {"METER", "METER"},
                                         {"KILOGRAM", "KG"},
                                         {"PACK", "ROLL"}}) {
    Answer made = as_admin("POST", "/api/v1/inventory/materials",
                           {{"name", "خامة"},
                            {"categoryId", "018f3a5b-7c1d-7200-8001-000000000001"},
                            {"unitOfMeasure", c.sent},
                            {"latestPurchasePrice", "٢٥٠٫٠٠"},
                            {"initialQuantity", 2.5},
                            {"supplierName", nullptr},
                            {"minimumStockThreshold", 0}});
    ASSERT_EQ(made.status, 201) << made.body;
    EXPECT_EQ(made.data()["unit_of_measure"], c.stored);
    EXPECT_EQ(made.data()["latest_purchase_price_piastres"], 25000);
    // The JSON number 2.5 is kept as 2500 thousandths, and the price "٢٥٠٫٠٠" as 25000 piastres:
    // two different scales, 1000 for quantities and 100 for money.
    EXPECT_EQ(made.data()["current_quantity_scaled"], 2500);
    EXPECT_EQ(made.data()["category_name"], "خامات وألواح");
  }
  Answer negative = as_admin("POST", "/api/v1/inventory/materials",
                             {{"name", "x"},
                              {"unitOfMeasure", "PIECE"},
                              {"latestPurchasePrice", "10"},
                              {"initialQuantity", -1}});
  EXPECT_EQ(negative.status, 400);
}

TEST_F(Http, UsersAreManagedAndInactiveAccountsCannotSignIn) {
  json user = {{"username", "cashier_ahmed"},
               {"password", "secret-1"},
               {"fullName", "أحمد"},
               {"email", nullptr},
               {"phone", nullptr},
               {"roleNames", json::array({"CASHIER"})}};
  Answer made = as_admin("POST", "/api/v1/users", user);
  ASSERT_EQ(made.status, 201) << made.body;
  // The very same body again: the user name is taken, so this is 409 and not a second account.
  EXPECT_EQ(as_admin("POST", "/api/v1/users", user).status, 409);
  std::string id = made.data()["id"];
  // Signed in while the account is still active. The token is kept to see what becomes of it when
  // the account is switched off.
  std::string token = service().login("cashier_ahmed", "secret-1");

  ASSERT_TRUE(as_admin("PATCH", "/api/v1/users/" + id,
                       {{"fullName", "أحمد محمد"},
                        {"email", nullptr},
                        {"phone", "0100"},
                        {"is_active", false},
                        {"roleNames", json::array({"WORKER"})}})
                  .ok());
  // A token given out earlier stops working at once, with 401, although it has not been signed
  // out. Without this check a dismissed employee could go on working until the token ran out.
  EXPECT_EQ(service().call("GET", "/api/v1/orders", nullptr, token).status, 401);
  Answer refused = service().call("POST", "/api/v1/auth/login",
                                  {{"username", "cashier_ahmed"}, {"password", "secret-1"}});
  // The password is right, so the refusal is 403 and not the 401 given for wrong credentials.
  EXPECT_EQ(refused.status, 403);

  ASSERT_TRUE(as_admin("PATCH", "/api/v1/users/" + id, {{"is_active", true}}).ok());
  ASSERT_TRUE(
      as_admin("PATCH", "/api/v1/users/" + id + "/password", {{"newPassword", "another-2"}}).ok());
  Answer relogin = service().call("POST", "/api/v1/auth/login",
                                  {{"username", "cashier_ahmed"}, {"password", "another-2"}});
  ASSERT_TRUE(relogin.ok());
  // The role was changed in the same request that switched the account off. It is still WORKER
  // after the account is switched on again and given a new password, so neither of those requests
  // resets the roles.
  EXPECT_EQ(relogin.data()["user"]["roles"], json({"WORKER"}));
  EXPECT_EQ(relogin.data()["user"]["full_name"], "أحمد محمد");

  // The last administrator cannot be switched off.
  std::string admin_id = as_admin("GET", "/api/v1/users").data()["items"][0]["id"];
  // Relies on the administrator being the first user listed. If this were allowed, nobody could
  // manage the users any more, and admin_ would stop working for all the tests after this one.
  EXPECT_EQ(as_admin("PATCH", "/api/v1/users/" + admin_id, {{"is_active", false}}).status, 409);
}

// The treasury balance and the cash flow's collected total, in piastres.
struct Money {
  std::int64_t treasury, collected;
};

TEST_F(Http, DepositsSetPaidRemainingAndStatusAndEnterTheTreasuryOnce) {
  // Reads the two figures from two different reports, so a deposit that reached only one of them
  // is noticed.
  auto money = [&] {
    return Money{
        piastres_of(as_admin("GET", "/api/v1/treasury/actual-balance").data()["actualBalanceEgp"]),
        piastres_of(as_admin("GET", "/api/v1/reports/cash-flow").data()["totalCollectedEgp"])};
  };
  struct Case {
    const char* method;
    json deposit;  // null: no paidAmount sent
    int status;
    std::int64_t paid;
    const char* payment_status;
  };
  // Every order totals 200.00.
  const std::vector<Case> cases = {
      {"CASH", "50", 201, 5000, "PARTIALLY_PAID"},
      {"INSTAPAY", "٢٠٠٫٠٠", 201, 20000, "FULLY_PAID"},
      {"CASH", "0", 201, 0, "UNPAID"},
      {"CASH", "", 201, 20000, "FULLY_PAID"},  // an empty field keeps the present rule
      {"CASH", nullptr, 201, 20000, "FULLY_PAID"},
      {"DEFERRED", nullptr, 201, 0, "UNPAID"},
      {"DEFERRED", "0", 201, 0, "UNPAID"},
      {"CASH", "200.01", 400, 0, ""},
      {"DEFERRED", "10", 400, 0, ""},
      {"CASH", "-5", 400, 0, ""},
      {"CASH", "1,5", 400, 0, ""},
  };
  // The rows tell a deposit of "0" from one that is not sent: with CASH the first leaves the order
  // unpaid, the second pays it in full. "200.01" is one piastre above the total and is refused, so
  // the limit is exact. With DEFERRED, any deposit above zero is refused. In rows with status 400
  // the last two columns are not read.
  for (const auto& c : cases) {
    Money before = money();
    json body = {{"customerId", new_customer()},
                 {"paymentMethod", c.method},
                 {"items", json::array({line("BANNER", "100", "2")})}};
    // Null in the table means the field is left out of the body, as an older form without a
    // deposit field would do.
    if (!c.deposit.is_null()) body["paidAmount"] = c.deposit;
    Answer made = as_admin("POST", "/api/v1/orders", body);
    ASSERT_EQ(made.status, c.status) << c.method << " " << c.deposit << " " << made.body;
    Money after = money();
    if (c.status != 201) {
      EXPECT_FALSE(made.message().empty());
      // A refused order must leave no money behind, even where the deposit itself could be read,
      // as with "200.01".
      EXPECT_EQ(after.treasury, before.treasury);
      continue;
    }
    EXPECT_EQ(made.data()["paid_amount_piastres"], c.paid) << c.deposit;
    // For the deposit of 50 this is 20000 - 5000 = 15000. Paid and remaining must always add up to
    // the total here, and the treasury and the collected total must each grow by the paid part
    // only.
    EXPECT_EQ(made.data()["remaining_amount_piastres"], 20000 - c.paid) << c.deposit;
    EXPECT_EQ(made.data()["payment_status"], c.payment_status) << c.deposit;
    EXPECT_EQ(after.treasury - before.treasury, c.paid) << c.deposit;
    EXPECT_EQ(after.collected - before.collected, c.paid) << c.deposit;
  }
  Answer over = as_admin("POST", "/api/v1/orders",
                         {{"customerId", new_customer()},
                          {"paymentMethod", "CASH"},
                          {"paidAmount", "300"},
                          {"items", json::array({line("BANNER", "100", "2")})}});
  EXPECT_NE(over.message().find("أكبر من إجمالي الطلب"), std::string::npos) << over.body;

  // A queued order carries its deposit; pushed twice, it is paid once.
  Money before = money();
  json operation = {{"operationId", "op-deposit-1"},
                    {"entityType", "orders"},
                    {"entityId", nullptr},
                    {"action", "INSERT"},
                    {"idempotencyKey", "IDEM-ORD-1765000000777"},
                    {"payload",
                     {{"customerId", new_customer()},
                      {"paymentMethod", "VODAFONE_CASH"},
                      {"paidAmount", "30.50"},
                      {"items", json::array({line("BANNER", "100", "1")})}}}};
  json push = {{"clientId", "CLIENT-WEB-APP"}, {"operations", json::array({operation})}};
  // Pushed twice here and a third time below to read the entity's id. All three carry one key, so
  // the deposit of 30.50 may enter the treasury only once.
  for (int round = 0; round < 2; ++round) {
    Answer pushed = as_admin("POST", "/api/v1/sync/push", push);
    ASSERT_EQ(pushed.data()["results"][0]["status"], "SYNCED") << pushed.body;
  }
  std::string id = as_admin("POST", "/api/v1/sync/push", push).data()["results"][0]["entityId"];
  json order = as_admin("GET", "/api/v1/orders/" + id).data();
  EXPECT_EQ(order["paid_amount_piastres"], 3050);
  EXPECT_EQ(order["payment_status"], "PARTIALLY_PAID");
  // 3050 and not 6100 or 9150: the repeats neither made another order nor booked the deposit
  // again.
  EXPECT_EQ(money().treasury - before.treasury, 3050);
  EXPECT_EQ(money().collected - before.collected, 3050);
}

TEST_F(Http, CollectionsAreTakenOnceAndNeverBeyondWhatRemains) {
  auto balance = [&] {
    return piastres_of(
        as_admin("GET", "/api/v1/treasury/actual-balance").data()["actualBalanceEgp"]);
  };
  auto instapay = [&] {
    return piastres_of(
        as_admin("GET", "/api/v1/reports/cash-flow").data()["byMethod"]["instaPayEgp"]);
  };
  // A deferred order of 10000 piastres, so nothing has been collected yet and the whole amount can
  // be taken in parts.
  std::string id = new_order({line("BANNER", "100", "1")}, "DEFERRED").data()["id"];
  std::string path = "/api/v1/orders/" + id + "/payments";
  std::int64_t treasury = balance(), insta = instapay();
  // Another test tampers with the shared database on purpose: compare with what it left.
  auto discrepancy = [&] {
    return as_admin("GET", "/api/v1/treasury/actual-balance")
        .data()["reconciliation"]["discrepancyEgp"];
  };
  json discrepancy_before = discrepancy();

  json payment = {{"amount", "40"}, {"paymentMethod", "INSTAPAY"}, {"idempotencyKey", "PAY-1-a"}};
  // Sent by the cashier, whose work this is; the roles that may not collect are tried at the end.
  Answer first = service().call("POST", path, payment, tokens_["CASHIER"]);
  ASSERT_EQ(first.status, 201) << first.body;
  Answer again = service().call("POST", path, payment, tokens_["CASHIER"]);
  ASSERT_TRUE(again.ok()) << again.body;
  EXPECT_EQ(again.data()["alreadyProcessed"], true);
  // The repeat gives the order as it stands, with 4000 paid, and not with 8000. The first answer
  // and the repeated one go through the same checks.
  for (const json& order : {first.data(), again.data()}) {
    EXPECT_EQ(order["paid_amount_piastres"], 4000);
    EXPECT_EQ(order["remaining_amount_piastres"], 6000);
    EXPECT_EQ(order["payment_status"], "PARTIALLY_PAID");
  }
  EXPECT_EQ(balance() - treasury, 4000);
  EXPECT_EQ(instapay() - insta, 4000);

  struct Refusal {
    json body;
    int status;
    const char* says;
  };
  // 6000 piastres remain at this point. "60.01" is one piastre too much. The second row uses the
  // key of the first payment with 41 instead of 40, which is a conflict and not a repeat. A
  // collection without a key is refused outright, since a second press could otherwise take the
  // money twice. DEFERRED is no way of handing over money.
  const std::vector<Refusal> refusals = {
      {{{"amount", "60.01"}, {"paymentMethod", "CASH"}, {"idempotencyKey", "PAY-1-b"}},
       400,
       "أكبر من المتبقي"},
      {{{"amount", "41"}, {"paymentMethod", "INSTAPAY"}, {"idempotencyKey", "PAY-1-a"}},
       409,
       "مفتاح منع التكرار"},
      {{{"amount", "10"}, {"paymentMethod", "CASH"}}, 400, "مفتاح منع التكرار مطلوب"},
      {{{"amount", "0"}, {"paymentMethod", "CASH"}, {"idempotencyKey", "PAY-1-c"}}, 400, ""},
      {{{"amount", "10"}, {"paymentMethod", "DEFERRED"}, {"idempotencyKey", "PAY-1-d"}}, 400, ""},
  };
  for (const auto& r : refusals) {
    Answer refused = as_admin("POST", path, r.body);
    EXPECT_EQ(refused.status, r.status) << r.body << refused.body;
    EXPECT_NE(refused.message().find(r.says), std::string::npos) << refused.body;
  }
  // None of the refusals above has moved the balance: only the first 40.00 is in it.
  EXPECT_EQ(balance() - treasury, 4000);

  // Exactly what remains is accepted, so the upper limit is included, and the order becomes fully
  // paid.
  Answer rest = as_admin(
      "POST", path, {{"amount", "60"}, {"paymentMethod", "CASH"}, {"idempotencyKey", "PAY-1-e"}});
  ASSERT_EQ(rest.status, 201) << rest.body;
  EXPECT_EQ(rest.data()["remaining_amount_piastres"], 0);
  EXPECT_EQ(rest.data()["payment_status"], "FULLY_PAID");
  // The amount itself is fine, but nothing is left to collect. That is a conflict with the order's
  // state, so 409 and not the 400 of an amount above the remainder.
  EXPECT_EQ(as_admin("POST", path,
                     {{"amount", "1"}, {"paymentMethod", "CASH"}, {"idempotencyKey", "PAY-1-f"}})
                .status,
            409);
  EXPECT_EQ(balance() - treasury, 10000);
  EXPECT_EQ(discrepancy(), discrepancy_before);  // the kept balance moved with every collection

  // Cancelling pays everything collected back; nothing more is taken on it.
  ASSERT_TRUE(as_admin("POST", "/api/v1/orders/" + id + "/cancel", {{"reason", "x"}}).ok());
  // Both collections, 4000 by InstaPay and 6000 in cash, are paid back, so the treasury is where
  // it was before the order.
  EXPECT_EQ(balance(), treasury);
  Answer cancelled = as_admin(
      "POST", path, {{"amount", "1"}, {"paymentMethod", "CASH"}, {"idempotencyKey", "PAY-1-g"}});
  EXPECT_EQ(cancelled.status, 409);
  EXPECT_EQ(cancelled.message(), "لا يمكن التحصيل على طلب ملغي");

  json any = {{"amount", "1"}, {"paymentMethod", "CASH"}, {"idempotencyKey", "PAY-1-h"}};
  EXPECT_EQ(as_admin("POST", "/api/v1/orders/no-such-order/payments", any).status, 404);
  for (const char* role : {"WORKER", "ACCOUNTANT", "DESIGNER"}) {
    // The order is cancelled, and a permitted role would get 409 for that. The 403 shows that the
    // role is judged before the state of the order.
    EXPECT_EQ(service().call("POST", path, any, tokens_[role]).status, 403) << role;
  }
}

TEST_F(Http, OnlyAReadyOrderIsDelivered) {
  Answer made = new_order({line("MUG", "50", "1")});
  std::string id = made.data()["id"];
  std::string path = "/api/v1/orders/" + id + "/deliver";
  EXPECT_EQ(made.data()["status"], "IN_PRODUCTION");
  // The cashier may deliver, and the order is paid in full, so only its unfinished production can
  // be the reason for the refusal.
  Answer early = service().call("POST", path, nullptr, tokens_["CASHIER"]);
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(early.message(), "لا يمكن تسليم الطلب قبل أن يصبح جاهزاً للتسليم");

  std::string item = as_admin("GET", "/api/v1/orders/" + id).data()["items"][0]["id"];
  json job = as_admin("GET", "/api/v1/production/jobs/" + item).data();
  // Finishes the steps one after another in the order of the list, as only the current one can be
  // finished. The last one makes the only job complete and with it the order READY.
  for (const auto& step : job["steps"]) {
    ASSERT_TRUE(as_admin("PATCH", "/api/v1/production/steps/transition",
                         {{"productionJobId", job["id"]},
                          {"stepDefinitionId", step["step_definition_id"]},
                          {"newStatus", "COMPLETED"},
                          {"notes", ""}})
                    .ok());
  }
  ASSERT_EQ(as_admin("GET", "/api/v1/orders/" + id).data()["status"], "READY");
  // Tried while the order is READY, so it is the role and not the state that leads to the refusal;
  // the cashier then succeeds with the same request.
  EXPECT_EQ(service().call("POST", path, nullptr, tokens_["WORKER"]).status, 403);
  Answer delivered = service().call("POST", path, nullptr, tokens_["CASHIER"]);
  ASSERT_TRUE(delivered.ok()) << delivered.body;
  EXPECT_EQ(delivered.data()["status"], "DELIVERED");
  Answer twice = as_admin("POST", path);
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.message(), "تم تسليم هذا الطلب من قبل");
  // What has been handed over cannot be cancelled any more, so no refund can follow from it.
  EXPECT_EQ(as_admin("POST", "/api/v1/orders/" + id + "/cancel", {{"reason", "x"}}).status, 409);

  std::string other = new_order({line("MUG", "50", "1")}).data()["id"];
  ASSERT_TRUE(as_admin("POST", "/api/v1/orders/" + other + "/cancel", {{"reason", "x"}}).ok());
  // A cancelled order gets a message of its own, different from the one for an order that is not
  // ready yet, though the status is 409 in both cases.
  Answer cancelled = as_admin("POST", "/api/v1/orders/" + other + "/deliver");
  EXPECT_EQ(cancelled.status, 409);
  EXPECT_EQ(cancelled.message(), "لا يمكن تسليم طلب ملغي");
  EXPECT_EQ(as_admin("POST", "/api/v1/orders/no-such-order/deliver").status, 404);
}

// A workshop of its own: the summary's stages and stock alerts are exactly its jobs and materials.
TEST_F(Http, DashboardSummaryCountsOpenJobsByStepAndLowMaterials) {
  // The directory is declared before the service so that it outlives it. A separate database is
  // needed because the test compares whole lists, which the jobs and materials of other tests
  // would spoil.
  TempDir dir;
  Service fresh(dir.path());
  std::string token = fresh.login("admin", kAdminPassword);
  auto call = [&](const std::string& method, const std::string& path, const json& body = nullptr) {
    Answer answer = fresh.call(method, path, body, token);
    EXPECT_TRUE(answer.ok()) << path << " " << answer.body;
    return answer;
  };
  json empty = call("GET", "/api/v1/reports/dashboard-summary").data();
  // A new workshop gets empty arrays and not null or missing fields, so a client can go through
  // them without a special case.
  EXPECT_EQ(empty["productionStages"], json::array());
  EXPECT_EQ(empty["stockAlerts"], json::array());

  auto material = [&](const char* name, const char* unit, double quantity, double threshold) {
    call("POST", "/api/v1/inventory/materials",
         {{"name", name},
          {"unitOfMeasure", unit},
          {"latestPurchasePrice", "10"},
          {"initialQuantity", quantity},
          {"minimumStockThreshold", threshold}});
  };
  material("ورق كوشيه", "PIECE", 40, 10);     // plenty
  material("حبر أسود", "KILOGRAM", 2.5, 10);  // a quarter of its threshold
  material("فينيل أبيض", "METER", 5, 5);      // at its threshold
  material("بانر فليكس", "SQUARE_METER", 1, 20);

  std::string customer =
      call("POST", "/api/v1/customers", {{"name", "ورشة"}, {"phone", "0100"}}).data()["id"];
  // Places an order with one line and returns its job, found through the line's id in the order's
  // detail.
  auto order = [&](const char* type) {
    json made = call("POST", "/api/v1/orders",
                     {{"customerId", customer},
                      {"paymentMethod", "CASH"},
                      {"items", json::array({line(type, "10", "1")})}})
                    .data();
    std::string item =
        call("GET", "/api/v1/orders/" + made["id"].get<std::string>()).data()["items"][0]["id"];
    return call("GET", "/api/v1/production/jobs/" + item).data();
  };
  json first = order("BANNER"), second = order("BANNER"), third = order("BANNER");
  // The second job moves one step on; the third is finished.
  call("PATCH", "/api/v1/production/steps/transition",
       {{"productionJobId", second["id"]},
        {"stepDefinitionId", second["steps"][0]["step_definition_id"]},
        {"newStatus", "COMPLETED"},
        {"notes", ""}});
  for (const auto& step : third["steps"]) {
    call("PATCH", "/api/v1/production/steps/transition",
         {{"productionJobId", third["id"]},
          {"stepDefinitionId", step["step_definition_id"]},
          {"newStatus", "COMPLETED"},
          {"notes", ""}});
  }
  json summary = call("GET", "/api/v1/reports/dashboard-summary").data();
  // The first job waits at step one and the second at step two; the third is finished and not
  // counted. So two stages with one job each are expected, in the order of the work. The names are
  // taken from the job, and dump() adds the quotes and escapes that the JSON text needs.
  EXPECT_EQ(summary["productionStages"],
            json::parse(R"([{"stage":)" + first["steps"][0]["step_name"].dump() +
                        R"(,"count":1},{"stage":)" + first["steps"][1]["step_name"].dump() +
                        R"(,"count":1}])"));
  // The most pressing shortage stands first, measured against its own threshold: 1 of 20 is 5
  // percent, 2.5 of 10 is 25 percent and 5 of 5 is 100 percent. Stock equal to the threshold is
  // included; 40 against 10 is not. Quantities are in thousandths and units have their stored
  // names.
  EXPECT_EQ(summary["stockAlerts"], json::parse(R"([
    {"name":"بانر فليكس","quantityScaled":1000,"thresholdScaled":20000,"unit":"SQM"},
    {"name":"حبر أسود","quantityScaled":2500,"thresholdScaled":10000,"unit":"KG"},
    {"name":"فينيل أبيض","quantityScaled":5000,"thresholdScaled":5000,"unit":"METER"}])"));
  EXPECT_EQ(summary["lowStockCount"], 3);
}

TEST_F(Http, ServesTheWebClientAndAnswersCorsOnlyToAppOrigins) {
  // A path that belongs to the client's own navigation is answered with its page, so reloading or
  // opening a link inside the application works. An unknown path under /api/v1 gives 404 instead.
  Answer page = service().raw("GET", "/orders/some/client/path", "");
  EXPECT_EQ(page.status, 200);
  for (const char* origin : {"qimo://app", "http://qimo.localhost"}) {
    // Sent without a token, because a browser's preflight carries none. If the service asked for
    // one here, no cross-origin request from the application could go out.
    Answer preflight =
        service().raw("OPTIONS", "/api/v1/orders", "", "",
                      {{"Origin", origin}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_EQ(preflight.headers["Access-Control-Allow-Origin"], origin);
    // The application sends its token in the Authorization header, which a browser lets through
    // only when the preflight's answer names it.
    EXPECT_NE(preflight.headers["Access-Control-Allow-Headers"].find("Authorization"),
              std::string::npos);
  }
  Answer foreign =
      service().raw("OPTIONS", "/api/v1/orders", "", "", {{"Origin", "http://evil.example"}});
  // count() is used because indexing the headers would insert the name that is supposed to be
  // missing. Without this header a browser does not let the foreign page read the answer.
  EXPECT_EQ(foreign.headers.count("Access-Control-Allow-Origin"), 0u);
  // The preflight alone is not enough: the actual answer must name the origin as well, or the
  // browser withholds it from the application.
  Answer read =
      service().call("GET", "/api/v1/orders", nullptr, admin_, {{"Origin", "qimo://app"}});
  EXPECT_EQ(read.headers["Access-Control-Allow-Origin"], "qimo://app");
}

// A product sold by the square metre is priced by area × pieces × unit price,
// sent directly or pushed from the outbox; other lines keep price × quantity.
TEST_F(Http, AreaPricedLinesCostAreaTimesPiecesTimesPriceDirectAndPushed) {
  Answer product =
      as_admin("POST", "/api/v1/products",
               {{"name", "فليكس بالمتر"}, {"code", "FLEX-M2"}, {"default_unit", "متر مربع"}});
  ASSERT_EQ(product.status, 201) << product.body;
  // Names the product by its code, a third way beside its id and the built-in types. The sizes are
  // json so that a row can send a fraction or null.
  auto area_line = [](json width, json height, const char* quantity) {
    return json{{"productType", "FLEX-M2"}, {"itemDescription", "بانر"}, {"widthCm", width},
                {"heightCm", height},       {"unitPrice", "150"},        {"quantity", quantity}};
  };
  struct Case {
    json width, height;
    const char* quantity;
    std::int64_t total;
  };
  // 3 × 2 m = 6 m² × 150 = 900.00; two pieces double it; 55 × 45 cm = 0.2475 m²
  // × 150 × 3 = 111.375, rounded once to 111.38 (a piece's area is never rounded alone).
  const std::vector<Case> cases = {{300, 200, "1", 90000},
                                   {300, 200, "2", 180000},
                                   {55, 45, "3", 11138},
                                   {12.5, 100, "1", 1875}};
  std::string customer = new_customer();
  int n = 0;
  // Each row is ordered twice, directly and by push, and both must come to the same total. In the
  // 55 × 45 row, rounding each piece first would give 3713 × 3 = 11139 instead of 11138. The last
  // row has a fractional width: 0.125 m² × 150 = 18.75.
  for (const auto& c : cases) {
    json body = {{"customerId", customer},
                 {"paymentMethod", "DEFERRED"},
                 {"items", {area_line(c.width, c.height, c.quantity), line("MUG", "10", "2")}}};
    Answer direct = as_admin("POST", "/api/v1/orders", body);
    ASSERT_EQ(direct.status, 201) << direct.body;
    // The 2000 is the second line, 2 mugs at 10.00. It is in the same order to show that only the
    // area product is priced by area; a mug line also has a width from line(), which must not
    // affect its price.
    EXPECT_EQ(direct.data()["total_amount_piastres"], c.total + 2000) << c.width << "x" << c.height;
    const json& item = direct.data()["items"][0];
    EXPECT_EQ(item["line_total_piastres"], c.total);
    EXPECT_EQ(item["priced_by_area"], true);
    EXPECT_EQ(direct.data()["items"][1]["priced_by_area"], false);
    EXPECT_EQ(direct.data()["items"][1]["area_scaled"], nullptr);

    // n is read for the operation's id before it is increased for the key, since the entries of a
    // braced list are evaluated from left to right. Id and key thus carry the same number, and
    // each row has a key of its own; a repeated key with another body would be refused.
    json operation = {{"operationId", "area-op-" + std::to_string(n)},
                      {"entityType", "orders"},
                      {"entityId", nullptr},
                      {"action", "INSERT"},
                      {"idempotencyKey", "IDEM-AREA-" + std::to_string(n++)},
                      {"payload", body},
                      {"clientTimestamp", "2026-01-01T10:00:00.000Z"}};
    Answer pushed = as_admin("POST", "/api/v1/sync/push",
                             {{"clientId", "CLIENT-WEB-APP"}, {"operations", {operation}}});
    ASSERT_TRUE(pushed.ok()) << pushed.body;
    const json& result = pushed.data()["results"][0];
    ASSERT_EQ(result["status"], "SYNCED") << result;
    // The push result holds only the id, so the price is checked by reading the stored order.
    Answer read = as_admin("GET", "/api/v1/orders/" + result["entityId"].get<std::string>());
    EXPECT_EQ(read.data()["total_amount_piastres"], c.total + 2000);
  }
  Answer first = as_admin(
      "POST", "/api/v1/orders",
      {{"customerId", customer}, {"paymentMethod", "CASH"}, {"items", {area_line(300, 200, "1")}}});
  // 3 m × 2 m = 6 m², kept in thousandths as 6000, the same scale as quantities.
  EXPECT_EQ(first.data()["items"][0]["area_scaled"], 6000);

  // Without both sizes an area-priced line has no price: refused, not billed as 0.
  Answer sizeless = as_admin("POST", "/api/v1/orders",
                             {{"customerId", customer},
                              {"paymentMethod", "CASH"},
                              {"items", {area_line(nullptr, 200, "1")}}});
  EXPECT_EQ(sizeless.status, 400);
  EXPECT_NE(sizeless.message().find("المتر المربع"), std::string::npos) << sizeless.body;
}

// "موعد التسليم" travels as dueDate: stored as sent, answered by the list, the
// detail and the board's job; absent is null; a malformed date is refused.
TEST_F(Http, ThePromisedDateIsStoredAndReturnedDirectAndPushed) {
  std::string customer = new_customer();
  // A discarded json value stands for "leave the field out". Null could not be used for that,
  // since null is a value that could itself be sent.
  auto order = [&](json due) {
    json body = {
        {"customerId", customer}, {"paymentMethod", "CASH"}, {"items", {line("MUG", "10", "1")}}};
    if (!due.is_discarded()) body["dueDate"] = due;
    return body;
  };
  // The three accepted forms: a day, a day with minutes, and a full time stamp. Each must come
  // back letter for letter; turning them all into one form would invent an hour that nobody
  // promised.
  for (const char* due : {"2026-03-05", "2026-03-05T14:30", "2026-03-05T14:30:00.000Z"}) {
    Answer made = as_admin("POST", "/api/v1/orders", order(due));
    ASSERT_EQ(made.status, 201) << made.body;
    EXPECT_EQ(made.data()["dueDate"], due);
    std::string id = made.data()["id"];
    bool listed = false;
    Answer list = as_admin("GET", "/api/v1/orders");
    for (const auto& row : list.data()["items"]) {
      // Becomes true only if the order is in the list and its date is the one sent, so a missing
      // row fails as well as a wrong date.
      if (row["id"] == id) listed = row["dueDate"] == due;
    }
    EXPECT_TRUE(listed) << due;
    std::string item = made.data()["items"][0]["id"];
    EXPECT_EQ(as_admin("GET", "/api/v1/production/jobs/" + item).data()["dueDate"], due);
  }
  EXPECT_EQ(
      as_admin("POST", "/api/v1/orders", order(json(json::value_t::discarded))).data()["dueDate"],
      nullptr);
  // One row for each kind of mistake: another order of day and month, a day the calendar does not
  // have, an hour past the end of the day, and a number instead of text. The message has to name
  // the delivery date, so the user knows which field to correct.
  for (json bad : {json("05/03/2026"), json("2026-02-30"), json("2026-03-05T25:00"), json(5)}) {
    Answer refused = as_admin("POST", "/api/v1/orders", order(bad));
    EXPECT_EQ(refused.status, 400) << bad;
    EXPECT_NE(refused.message().find("موعد التسليم"), std::string::npos) << refused.body;
  }

  json operation = {{"operationId", "due-op"},      {"entityType", "orders"},
                    {"entityId", nullptr},          {"action", "INSERT"},
                    {"idempotencyKey", "IDEM-DUE"}, {"payload", order("2026-04-01")}};
  Answer pushed = as_admin("POST", "/api/v1/sync/push",
                           {{"clientId", "CLIENT-WEB-APP"}, {"operations", {operation}}});
  const json& result = pushed.data()["results"][0];
  ASSERT_EQ(result["status"], "SYNCED") << result;
  // The push has its own way of carrying the body, so the date is read back from the stored order
  // to see that it was not lost there.
  EXPECT_EQ(
      as_admin("GET", "/api/v1/orders/" + result["entityId"].get<std::string>()).data()["dueDate"],
      "2026-04-01");
}

// A READY order that still owes money: a cashier cannot hand it over; a manager
// can, only by confirming the amount owed, and the handover is audited.
TEST_F(Http, AnOrderThatOwesMoneyIsHandedOverOnlyByALeadWhoConfirmsTheAmount) {
  // Deferred and never collected, so all 15775 piastres are still owed when production is
  // finished. That debt is the only thing in the way of the handover.
  Answer made = new_order({line("MUG", "157.75", "1")}, "DEFERRED");
  std::string id = made.data()["id"];
  std::string item = made.data()["items"][0]["id"];
  json job = as_admin("GET", "/api/v1/production/jobs/" + item).data();
  for (const auto& step : job["steps"]) {
    ASSERT_TRUE(as_admin("PATCH", "/api/v1/production/steps/transition",
                         {{"productionJobId", job["id"]},
                          {"stepDefinitionId", step["step_definition_id"]},
                          {"newStatus", "COMPLETED"},
                          {"notes", ""}})
                    .ok());
  }
  std::string path = "/api/v1/orders/" + id + "/deliver";
  Answer cashier = service().call("POST", path, nullptr, tokens_["CASHIER"]);
  EXPECT_EQ(cashier.status, 403);
  // The refusal names the amount owed, so the cashier can collect it or call someone who may
  // decide.
  EXPECT_NE(cashier.message().find("157.75"), std::string::npos) << cashier.body;
  Answer unconfirmed = service().call("POST", path, nullptr, tokens_["MANAGER"]);
  // A manager has the right to do it, so the answer is 409 and not 403: what is missing is the
  // confirmation.
  EXPECT_EQ(unconfirmed.status, 409);
  // confirmRemaining is in piastres and must equal the debt exactly; 100 is not 15775. If the
  // customer paid something in the meantime, an old confirmation would no longer fit.
  Answer wrong = service().call("POST", path, {{"confirmRemaining", 100}}, tokens_["MANAGER"]);
  EXPECT_EQ(wrong.status, 409);
  EXPECT_EQ(as_admin("GET", "/api/v1/orders/" + id).data()["status"], "READY");
  Answer handed = service().call("POST", path, {{"confirmRemaining", 15775}}, tokens_["MANAGER"]);
  ASSERT_TRUE(handed.ok()) << handed.body;
  EXPECT_EQ(handed.data()["status"], "DELIVERED");
  // Handing over does not settle anything: the order is DELIVERED and still owes the full amount,
  // so it can be followed up later.
  EXPECT_EQ(handed.data()["remaining_amount_piastres"], 15775);
  Answer cancel = as_admin("POST", "/api/v1/orders/" + id + "/cancel", {{"reason", "x"}});
  EXPECT_EQ(cancel.status, 409);
}

// The shop's profile: anyone signed in reads it (defaults before any save);
// only the admin writes it, under a key, with a PNG or JPEG logo of bounded size.
TEST_F(Http, TheShopProfileIsReadByEveryoneAndWrittenByTheAdminOnly) {
  // Expects the defaults, so no earlier test may have saved a profile in the shared service.
  Answer before = service().call("GET", "/api/v1/settings/shop", nullptr, tokens_["CASHIER"]);
  ASSERT_TRUE(before.ok()) << before.body;
  EXPECT_EQ(before.data()["name"], "مطبعة وورشة QIMO");
  EXPECT_EQ(before.data()["address"], "");
  EXPECT_NE(before.data()["whatsappTemplate"].get<std::string>().find("{orderNumber}"),
            std::string::npos);

  json profile = {{"name", "مطبعة النور"},
                  {"address", "12 شارع النصر، المنصورة"},
                  {"phones", "01001234567"},
                  {"taxNumber", "123-456-789"},
                  {"commercialRegister", "98765"},
                  {"receiptFooter", "البضاعة المباعة لا ترد"},
                  {"logoDataUrl", "data:image/png;base64,iVBORw0KGgo="},
                  {"whatsappTemplate", "أهلاً {name}"},
                  {"idempotencyKey", "SHOP-1"}};
  // The body is complete and valid, and the same body is accepted from the administrator right
  // after, so each 403 is due to the role alone. Even the manager may not write the profile.
  for (const char* role : {"CASHIER", "MANAGER", "ACCOUNTANT", "WORKER"}) {
    EXPECT_EQ(service().call("PUT", "/api/v1/settings/shop", profile, tokens_[role]).status, 403)
        << role;
  }
  Answer saved = as_admin("PUT", "/api/v1/settings/shop", profile);
  ASSERT_TRUE(saved.ok()) << saved.body;
  EXPECT_TRUE(as_admin("PUT", "/api/v1/settings/shop", profile).ok());  // the same press again
  Answer read = service().call("GET", "/api/v1/settings/shop", nullptr, tokens_["WORKER"]);
  // The profile is written by the administrator and read by a worker. The idempotency key is not
  // in this list, as it belongs to the request and not to the profile.
  for (const char* key : {"name", "address", "phones", "taxNumber", "commercialRegister",
                          "receiptFooter", "logoDataUrl", "whatsappTemplate"}) {
    EXPECT_EQ(read.data()[key], profile[key]) << key;
  }

  struct Bad {
    const char* key;
    json value;
  };
  // Each row spoils one field of an otherwise good profile. For the logo these are a picture type
  // that is not allowed, text that is not base64, and a picture that is too large: 600000 letters
  // are well-formed base64, for 450000 bytes, so its encoding gives no reason to refuse it.
  for (const Bad& bad : {Bad{"logoDataUrl", "data:image/svg+xml;base64,PHN2Zz4="},
                         Bad{"logoDataUrl", "data:image/png;base64,not base64!"},
                         Bad{"logoDataUrl", "data:image/png;base64," + std::string(600000, 'A')},
                         Bad{"name", "  "}, Bad{"address", 5}}) {
    json body = profile;
    body[bad.key] = bad.value;
    // The three logo rows share one key although their contents differ, and each still gets 400
    // and not 409. A refused request must therefore not take possession of its key, so that the
    // user can correct the form and send it again.
    body["idempotencyKey"] = std::string("SHOP-BAD-") + bad.key;
    Answer refused = as_admin("PUT", "/api/v1/settings/shop", body);
    EXPECT_EQ(refused.status, 400) << bad.key;
  }
  // The refused writes have changed nothing: the name is still the one saved before them.
  EXPECT_EQ(as_admin("GET", "/api/v1/settings/shop").data()["name"], "مطبعة النور");
}

}  // namespace
}  // namespace qimo::test
