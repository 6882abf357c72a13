// Several PCs, one shop: two services on two ports sharing one PostgreSQL
// database. Order numbers, idempotency keys, sessions and the treasury stay
// right when both write at once; a service killed in the middle of its writes
// loses none it acknowledged; the database going away answers 503 in Arabic
// and the services carry on once it is back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "pg_server.h"
#include "service.h"

namespace qimo::test {
namespace {

// The tests compare this text with the service's message character for character.
const std::string kUnavailable =
    "تعذر الوصول إلى قاعدة بيانات المحل حالياً؛ يرجى المحاولة بعد قليل.";

// Runs each task on its own thread and waits for all of them.
void side_by_side(const std::vector<std::function<void()>>& tasks) {
  // An exception that leaves a task ends the whole test program, as in any std::thread. Tasks may
  // hold references to the caller's locals, because the threads are joined before this returns.
  std::vector<std::thread> threads;
  for (const auto& task : tasks) threads.emplace_back(task);
  for (auto& thread : threads) thread.join();
}

// Each order is worth 10.00, or 1000 piastres, and the balance checks multiply by that. n changes
// the description and nothing else.
json cash_order(const std::string& customer_id, int n) {
  return {{"customerId", customer_id},
          {"paymentMethod", "CASH"},
          {"items", json::array({{{"productType", "BANNER"},
                                  {"itemDescription", "بانر " + std::to_string(n)},
                                  {"widthCm", 100},
                                  {"heightCm", nullptr},
                                  {"unitPrice", "10.00"},
                                  {"quantity", "1"}}})}};
}

// Everything but the key is fixed, so two operations built from one key have the same content. The
// customer is given by name and phone rather than by id, so the service has to find or register
// one.
json queued_order(const std::string& key) {
  return {{"operationId", "op-" + key},
          {"entityType", "orders"},
          {"entityId", nullptr},
          {"action", "INSERT"},
          {"idempotencyKey", key},
          {"clientTimestamp", "2026-08-30T09:15:00.000Z"},
          {"payload",
           {{"customer", {{"name", "عميل الفرع"}, {"phone", "01012345678"}}},
            {"paymentMethod", "CASH"},
            {"items", json::array({{{"productType", "FLEX"},
                                    {"itemDescription", "فلكس"},
                                    {"widthCm", 200},
                                    {"heightCm", 100},
                                    {"unitPrice", "75.00"},
                                    {"quantity", "2"}}})}}}};
}

// A batch of one operation, which is why the tests read the first entry of "results".
json push_body(const json& operation) {
  return {{"clientId", "CLIENT-WEB-APP"},
          {"deviceName", "counter"},
          {"operations", json::array({operation})}};
}

// Each test gets its own database on the shared PostgreSQL server, with two services connected to
// it. The counter and the office have separate data folders, so whatever one sees of the other's
// work came through the database.
class Shop : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("shop_") + test->name() + "_" + std::to_string(getpid());
    // PostgreSQL folds unquoted names to lower case, so the name is lower case from the start. The
    // cast to unsigned char is needed because tolower is undefined for negative values.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    url_ = PgServer::shared().database(name);
    // The two PCs start at the same moment against the new, empty database.
    side_by_side(
        {[&] { counter_ = start_pc(counter_dir_); }, [&] { office_ = start_pc(office_dir_); }});
    ASSERT_TRUE(counter_ && office_);
    // The login is made at the counter, but as_admin() sends this token to both services.
    token_ = counter_->login("admin", kAdminPassword);
  }

  // The URL passed here overrides the one Service would choose for the data folder, so both PCs
  // end up on the same database.
  std::unique_ptr<Service> start_pc(const TempDir& dir) {
    return std::make_unique<Service>(
        dir.path() / "data", std::map<std::string, std::string>{{"QIMO_DATABASE_URL", url_}});
  }

  // Reads token_ without changing it, so the tests can call this from many threads once SetUp is
  // done.
  Answer as_admin(Service& service, const std::string& method, const std::string& path,
                  const json& body = nullptr) {
    return service.call(method, path, body, token_);
  }

  std::string new_customer() {
    Answer made = as_admin(*counter_, "POST", "/api/v1/customers",
                           {{"name", "عميل المحل"}, {"phone", "01000000000"}});
    EXPECT_EQ(made.status, 201) << made.body;
    return made.data().at("id").get<std::string>();
  }

  json balance(Service& service) {
    return as_admin(service, "GET", "/api/v1/treasury/actual-balance").data();
  }

  std::string url_;
  // The folders are declared before the services. Members are destroyed in reverse, so both child
  // processes have ended before their folders go.
  TempDir counter_dir_, office_dir_;
  std::unique_ptr<Service> counter_, office_;
  std::string token_;
};

// One hundred orders are sent from twenty threads, and the lists and the treasury are then read
// through both services.
TEST_F(Shop, OrdersTakenAtBothCountersAtOnceGetDistinctNumbers) {
  // A session opened at one PC is a session at the other.
  ASSERT_TRUE(as_admin(*office_, "GET", "/api/v1/orders").ok());
  const std::string customer = new_customer();
  const int per_pc = 50, threads_per_pc = 10;
  std::atomic<int> made{0};
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  std::vector<std::function<void()>> tasks;
  for (Service* pc : {counter_.get(), office_.get()}) {
    for (int t = 0; t < threads_per_pc; ++t) {
      // pc and t are captured by value because they change with the loops; the rest are references
      // to locals that outlive side_by_side().
      tasks.push_back([&, pc, t] {
        // Thread t takes t, t + 10, t + 20 and so on: thread 3 sends 3, 13, 23, 33 and 43.
        // Together the ten threads cover 0 to 49 once.
        for (int n = t; n < per_pc; n += threads_per_pc) {
          Answer answer = as_admin(*pc, "POST", "/api/v1/orders", cash_order(customer, n));
          if (answer.status == 201) {
            ++made;
          } else {
            std::lock_guard lock(failures_mutex);
            // An ASSERT here would end just this lambda and not the test, so refusals are
            // collected and checked after the threads have joined.
            failures.push_back(answer.body.dump());
          }
        }
      });
    }
  }
  side_by_side(tasks);
  ASSERT_TRUE(failures.empty()) << failures.front();
  ASSERT_EQ(made.load(), 2 * per_pc);

  for (Service* pc : {counter_.get(), office_.get()}) {
    json orders = as_admin(*pc, "GET", "/api/v1/orders").data()["items"];
    ASSERT_EQ(orders.size(), static_cast<size_t>(2 * per_pc));
    std::set<std::string> numbers;
    for (const auto& order : orders) numbers.insert(order["order_number"].get<std::string>());
    // A set drops duplicates, so 100 entries from 100 orders mean that no number was given twice.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(2 * per_pc));
    json figures = balance(*pc);
    EXPECT_TRUE(figures["reconciliation"]["matches"].get<bool>()) << figures;
    // 100 orders of 1000 piastres are 100000, or 1000.00.
    EXPECT_EQ(figures["actualBalancePiastres"], 2 * per_pc * 1000);
  }

  // The change log has one position per change, in the order they committed:
  // a sync cursor never steps over a change that committed later.
  json pulled = as_admin(*office_, "POST", "/api/v1/sync/pull",
                         {{"lastSyncCursor", nullptr}, {"limit", 1000}})
                    .data()["changes"];
  // At least one change per order; the log also holds other records, such as the customer.
  ASSERT_GE(pulled.size(), static_cast<size_t>(2 * per_pc));
  for (size_t i = 0; i < pulled.size(); ++i) {
    // Cursors run c1, c2, c3 without a gap, so a missing or misplaced position fails at the first
    // entry that differs.
    ASSERT_EQ(pulled[i]["cursor"], "c" + std::to_string(i + 1));
  }

  // An order taken at the counter is read in the office, and the office's
  // list (kept between writes) shows what the counter added after it was built.
  Answer one = as_admin(*counter_, "POST", "/api/v1/orders", cash_order(customer, 999));
  ASSERT_EQ(one.status, 201);
  const std::string id = one.data()["id"].get<std::string>();
  Answer read = as_admin(*office_, "GET", "/api/v1/orders/" + id);
  ASSERT_TRUE(read.ok()) << read.body;
  EXPECT_EQ(read.data()["order_number"], one.data()["order_number"]);
  // The 100 orders from before and the one just taken.
  EXPECT_EQ(as_admin(*office_, "GET", "/api/v1/orders").data()["items"].size(),
            static_cast<size_t>(2 * per_pc + 1));
}

// Eight threads register customers at both PCs while a ninth pulls the change log in the office.
// Every customer whose creation was confirmed must turn up in what the ninth thread saw.
TEST_F(Shop, ASyncCursorFollowingTheLogMissesNoChangeMadeAtEitherPc) {
  std::mutex made_mutex;
  std::set<std::string> made;
  // Counts the writers still at work. The pulling thread stops its first loop when this reaches
  // zero.
  std::atomic<int> writing{8};
  // seen and cursor belong to the pulling thread until the join, so they need no lock; made is
  // filled by eight threads and has one.
  std::set<std::string> seen;
  std::string cursor;
  // Fetches the next page, notes the customers in it and moves the cursor on. The result tells
  // whether more pages are waiting.
  auto pull = [&] {
    Answer answer = as_admin(*office_, "POST", "/api/v1/sync/pull",
                             {{"lastSyncCursor", cursor}, {"limit", 1000}});
    EXPECT_TRUE(answer.ok()) << answer.body;
    for (const auto& change : answer.data()["changes"]) {
      if (change["entityType"] == "customers") seen.insert(change["entityId"].get<std::string>());
    }
    cursor = answer.data()["newCursor"].get<std::string>();
    return answer.data()["hasMore"].get<bool>();
  };
  std::vector<std::function<void()>> tasks;
  for (int t = 0; t < 8; ++t) {
    tasks.push_back([&, t] {
      Service& pc = t % 2 ? *office_ : *counter_;
      for (int n = 0; n < 15; ++n) {
        Answer answer =
            as_admin(pc, "POST", "/api/v1/customers",
                     {{"name", "عميل " + std::to_string(t * 100 + n)}, {"phone", "010"}});
        if (answer.status == 201) {
          std::lock_guard lock(made_mutex);
          made.insert(answer.data()["id"].get<std::string>());
        }
      }
      --writing;
    });
  }
  // The office follows the log while both PCs write, as a client's sync does.
  tasks.push_back([&] {
    while (writing > 0) pull();
    // The last pull of the loop above may have begun before the final write committed. This loop
    // pulls at least once more after the writers are done and goes on until no page is left.
    while (pull()) {
    }
  });
  side_by_side(tasks);
  // 8 threads with 15 customers each.
  EXPECT_EQ(made.size(), 120u);
  for (const auto& id : made) EXPECT_TRUE(seen.count(id)) << "the cursor stepped over " << id;
}

// Sends one queued operation through both services, first in turn and then at the same moment. The
// idempotency key has to hold in the shared database, since neither process knows what the other
// has handled.
TEST_F(Shop, AQueuedOrderPushedThroughBothServicesIsRecordedOnce) {
  json operation = queued_order("IDEM-ORD-1765000000001");
  Answer first = as_admin(*counter_, "POST", "/api/v1/sync/push", push_body(operation));
  ASSERT_EQ(first.data()["results"][0]["status"], "SYNCED") << first.body;
  Answer again = as_admin(*office_, "POST", "/api/v1/sync/push", push_body(operation));
  ASSERT_TRUE(again.ok()) << again.body;
  EXPECT_EQ(again.data()["results"][0]["alreadyProcessed"], true);
  EXPECT_EQ(again.data()["results"][0]["entityId"], first.data()["results"][0]["entityId"]);

  // The same key with other content is refused at the other PC too.
  json changed = operation;
  // The price goes from 75.00 to 80.00 under the same key, so the content no longer matches what
  // was recorded.
  changed["payload"]["items"][0]["unitPrice"] = "80.00";
  Answer refused = as_admin(*office_, "POST", "/api/v1/sync/push", push_body(changed));
  EXPECT_EQ(refused.data()["results"][0]["status"], "REJECTED") << refused.body;

  // One key pushed through both PCs at the same moment, many times over.
  for (int round = 0; round < 5; ++round) {
    // A new key for each round, so every race starts with an order that nobody has recorded yet.
    json racing = queued_order("IDEM-ORD-17650000001" + std::to_string(round));
    // Each thread writes to its own element of a vector that is already full size, so no lock is
    // needed.
    std::vector<Answer> answers(6);
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < answers.size(); ++i) {
      tasks.push_back([&, i] {
        Service& pc = i % 2 ? *office_ : *counter_;
        answers[i] = as_admin(pc, "POST", "/api/v1/sync/push", push_body(racing));
      });
    }
    side_by_side(tasks);
    std::set<std::string> ids;
    int fresh = 0;
    for (const auto& answer : answers) {
      ASSERT_TRUE(answer.ok()) << answer.body;
      const json& result = answer.data()["results"][0];
      ASSERT_EQ(result["status"], "SYNCED") << result;
      ids.insert(result["entityId"].get<std::string>());
      // Counts the answers that claim to have made the order. Of the six, exactly one may do so,
      // and all six must name the same order.
      fresh += !result["alreadyProcessed"].get<bool>();
    }
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(fresh, 1);
  }
  // One order from the first push and one from each of the five rounds; the refused change added
  // none.
  EXPECT_EQ(as_admin(*office_, "GET", "/api/v1/orders").data()["items"].size(), 6u);
  // The typed-in customer was registered once for all of them.
  EXPECT_EQ(as_admin(*counter_, "GET", "/api/v1/customers").data()["items"].size(), 1u);
}

TEST_F(Shop, ExpensesFromBothPcsAtOnceLeaveTheTreasuryReconciled) {
  // The expenses are paid in cash, so the treasury is given 1000.00 to pay them from.
  ASSERT_EQ(as_admin(*counter_, "POST", "/api/v1/treasury/manual-addition",
                     {{"amount", "1000.00"},
                      {"paymentMethod", "CASH"},
                      {"reason", "رأس مال"},
                      {"idempotencyKey", "ADD-1-start"}})
                .status,
            201);
  const int per_pc = 30;
  std::atomic<int> recorded{0};
  std::vector<std::function<void()>> tasks;
  for (int pc_index = 0; pc_index < 2; ++pc_index) {
    for (int t = 0; t < 6; ++t) {
      tasks.push_back([&, pc_index, t] {
        Service& pc = pc_index ? *office_ : *counter_;
        // Six threads per PC share 30 numbers in steps of six, five each: thread 2 takes 2, 8, 14,
        // 20 and 26.
        for (int n = t; n < per_pc; n += 6) {
          // The key joins the PC and the number, as in EXP-1-7, so it differs between expenses and
          // stays the same when one is repeated.
          json expense = {
              {"expenseType", "VARIABLE"},
              {"category", "SUPPLIES"},
              {"amount", "1.25"},
              {"paymentMethod", "CASH"},
              {"description", "حبر"},
              {"idempotencyKey", "EXP-" + std::to_string(pc_index) + "-" + std::to_string(n)}};
          Answer answer = as_admin(pc, "POST", "/api/v1/expenses", expense);
          // Every expense is sent twice, the second time through the other PC.
          Service& other = pc_index ? *counter_ : *office_;
          Answer repeat = as_admin(other, "POST", "/api/v1/expenses", expense);
          // The first request must create the expense with 201, and the repeat must answer 200 and
          // say it was already processed. Anything else leaves the count short of 60.
          if (answer.status == 201 && repeat.status == 200 &&
              repeat.data()["alreadyProcessed"] == true) {
            ++recorded;
          }
        }
      });
    }
  }
  side_by_side(tasks);
  EXPECT_EQ(recorded.load(), 2 * per_pc);
  json figures = balance(*office_);
  EXPECT_TRUE(figures["reconciliation"]["matches"].get<bool>()) << figures;
  // 100000 - 60 x 125 = 92500 piastres. Booking the repeats as well would give 85000.
  EXPECT_EQ(figures["actualBalancePiastres"], 100000 - 2 * per_pc * 125);
  EXPECT_EQ(as_admin(*counter_, "GET", "/api/v1/expenses").data()["items"].size(),
            static_cast<size_t>(2 * per_pc));
}

// Four threads write expenses through the counter until it is killed with SIGKILL. The office,
// which uses the same database, then has to show each expense the counter had confirmed.
TEST_F(Shop, APcKilledInTheMiddleOfItsWritesLosesNoneItAcknowledged) {
  // Cash for the expenses to come from: the treasury's cash never goes below nothing.
  ASSERT_EQ(as_admin(*office_, "POST", "/api/v1/treasury/manual-addition",
                     {{"amount", "1000.00"},
                      {"paymentMethod", "CASH"},
                      {"reason", "رأس مال"},
                      {"idempotencyKey", "ADD-kill-start"}})
                .status,
            201);
  std::mutex acknowledged_mutex;
  std::set<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::vector<std::function<void()>> writers;
  for (int t = 0; t < 4; ++t) {
    writers.push_back([&, t] {
      // A writer ends when it is told to stop, when a write is refused, or when the connection
      // fails.
      for (int n = 0; !stop; ++n) {
        std::string key = "EXP-kill-" + std::to_string(t) + "-" + std::to_string(n);
        try {
          Answer answer = as_admin(*counter_, "POST", "/api/v1/expenses",
                                   {{"expenseType", "FIXED"},
                                    {"category", "RENT"},
                                    {"amount", "2.00"},
                                    {"paymentMethod", "CASH"},
                                    {"description", "إيجار"},
                                    {"idempotencyKey", key}});
          if (answer.status != 201) return;
          // The key is noted after the 201 has arrived, so the set holds confirmed writes and
          // nothing that was still under way.
          std::lock_guard lock(acknowledged_mutex);
          acknowledged.insert(key);
        } catch (const std::exception&) {
          return;  // the service is gone
        }
      }
    });
  }
  // side_by_side() would wait for the writers to finish, but here the main thread has to kill the
  // service while they are running.
  std::vector<std::thread> threads;
  for (const auto& writer : writers) threads.emplace_back(writer);
  // Writers that stop early (every write refused) must fail the test, not hang it.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);;) {
    {
      // The inner block releases the lock before the sleep, so the writers can go on adding keys.
      std::lock_guard lock(acknowledged_mutex);
      if (acknowledged.size() >= 40) break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      stop = true;
      // FAIL returns from the test, and destroying a thread that was not joined would end the
      // program.
      for (auto& thread : threads) thread.join();
      FAIL() << "fewer than 40 writes were acknowledged";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The kill comes before stop is set, so the writers are still sending when the process dies.
  counter_->kill_hard();
  stop = true;
  for (auto& thread : threads) thread.join();

  json items = as_admin(*office_, "GET", "/api/v1/expenses").data()["items"];
  std::set<std::string> stored;
  for (const auto& item : items) stored.insert(item["idempotency_key"].get<std::string>());
  // Checked in one direction only: a write may have been committed although its answer never
  // reached the client, so stored can hold more than acknowledged.
  for (const auto& key : acknowledged) EXPECT_TRUE(stored.count(key)) << key << " was lost";
  json figures = balance(*office_);
  EXPECT_TRUE(figures["reconciliation"]["matches"].get<bool>()) << figures;
  // Worked out from the stored expenses, at 200 piastres each, for the same reason. With 45
  // stored, the balance is 100000 - 9000 = 91000.
  EXPECT_EQ(figures["actualBalancePiastres"],
            100000 - 200 * static_cast<std::int64_t>(stored.size()));
}

TEST_F(Shop, WhileTheServerIsDownRequestsAnswer503AndServiceResumesAfter) {
  // Asks every 200 ms for up to 30 seconds. It returns the last answer even when that is a
  // failure, so the caller's EXPECT decides.
  auto wait_until_answering = [&](Service& pc) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Answer answer;
    do {
      answer = as_admin(pc, "GET", "/api/v1/customers");
      if (answer.ok()) return answer;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return answer;
  };
  ASSERT_TRUE(as_admin(*counter_, "GET", "/api/v1/customers").ok());
  // All tests share this server, so it has to be started again before the test ends.
  PgServer::shared().stop();
  Answer down = as_admin(*counter_, "GET", "/api/v1/customers");
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(down.message(), kUnavailable);
  Answer write =
      as_admin(*counter_, "POST", "/api/v1/customers", {{"name", "عميل"}, {"phone", "0100"}});
  EXPECT_EQ(write.status, 503);

  // A PC started while the server is down listens, answers 503, and serves
  // once the server is back.
  office_.reset();
  // The old process was ended first, as it used the same data folder. start_pc() returns once the
  // listening line appears, so this also shows that the service starts without its database.
  office_ = start_pc(office_dir_);
  EXPECT_EQ(as_admin(*office_, "GET", "/api/v1/customers").status, 503);
  PgServer::shared().start();
  EXPECT_TRUE(wait_until_answering(*counter_).ok());
  EXPECT_TRUE(wait_until_answering(*office_).ok());
}

}  // namespace
}  // namespace qimo::test

namespace qimo::test {
namespace {

// Runs the backend in its copy mode and waits for it to finish. Zero means success; the program's
// output is thrown away.
int copy_into(const std::filesystem::path& data_dir, const std::string& url) {
  std::string command = "QIMO_DATA_DIR='" + data_dir.string() + "' QIMO_DATABASE_URL='" + url +
                        "' " + QIMO_BACKEND_PATH + " --copy-sqlite-data > /dev/null 2>&1";
  return std::system(command.c_str());
}

// Fills a service that keeps its data in SQLite, copies that into an empty PostgreSQL database,
// and compares what a new service on that database answers with what the old one said.
TEST(ShopMove, AOnePcShopMovesItsSqliteDataIntoTheSharedDatabase) {
  TempDir old_pc, new_pc;
  const std::vector<std::string> lists = {"/api/v1/orders",
                                          "/api/v1/customers",
                                          "/api/v1/expenses",
                                          "/api/v1/users",
                                          "/api/v1/treasury/actual-balance",
                                          "/api/v1/treasury/manual-additions"};
  std::map<std::string, json> before;
  std::string token;
  {
    // The embedded file, whatever engine the other tests use.
    Service one_pc(old_pc.path() / "data", {{"QIMO_DATABASE_URL", ""}});
    // This token is used again with the new service, so the comparison below also depends on the
    // session having been copied.
    token = one_pc.login("admin", kAdminPassword);
    Answer customer = one_pc.call("POST", "/api/v1/customers",
                                  {{"name", "عميل قديم"}, {"phone", "01000000001"}}, token);
    ASSERT_EQ(customer.status, 201);
    std::string id = customer.data()["id"].get<std::string>();
    // Two orders, one paid and one owed, so both kinds are copied and the next order number should
    // be the third.
    for (const char* method : {"CASH", "DEFERRED"}) {
      json order = cash_order(id, 1);
      order["paymentMethod"] = method;
      ASSERT_EQ(one_pc.call("POST", "/api/v1/orders", order, token).status, 201);
    }
    ASSERT_EQ(one_pc
                  .call("POST", "/api/v1/expenses",
                        {{"expenseType", "FIXED"},
                         {"category", "RENT"},
                         {"amount", "3.50"},
                         {"paymentMethod", "CASH"},
                         {"description", "إيجار"},
                         {"idempotencyKey", "EXP-old-1"}},
                        token)
                  .status,
              201);
    ASSERT_EQ(one_pc
                  .call("POST", "/api/v1/users",
                        {{"username", "cashier1"},
                         {"password", "pass-1234"},
                         {"fullName", "كاشير"},
                         {"roleNames", json::array({"CASHIER"})}},
                        token)
                  .status,
              201);
    // Taken after the last write. The closing brace then stops the old service, so the copy reads
    // a database that no process is changing.
    for (const auto& path : lists) before[path] = one_pc.call("GET", path, nullptr, token).data();
  }

  const std::string url = PgServer::shared().database("shop_move_" + std::to_string(getpid()));
  ASSERT_EQ(copy_into(old_pc.path() / "data", url), 0);
  // A second copy never overwrites the shop's data.
  EXPECT_NE(copy_into(old_pc.path() / "data", url), 0);

  // The data folder is new, so the records it serves can come from nowhere but the shared
  // database.
  Service shop(new_pc.path() / "data", {{"QIMO_DATABASE_URL", url}});
  // The session, the passwords and every record came along.
  for (const auto& path : lists) {
    Answer after = shop.call("GET", path, nullptr, token);
    ASSERT_TRUE(after.ok()) << path << after.body;
    // The entire answer is compared, ids, dates and order included.
    EXPECT_EQ(after.data(), before[path]) << path;
  }
  // login() throws when it is refused, which fails the test without an EXPECT.
  shop.login("cashier1", "pass-1234");
  Answer next = shop.call("POST", "/api/v1/orders",
                          cash_order(before["/api/v1/customers"]["items"][0]["id"], 2), token);
  ASSERT_EQ(next.status, 201) << next.body;
  const std::string number = next.data()["order_number"].get<std::string>();
  // Two orders were copied, so the number must end in 0003; a counter that began again would give
  // 0001.
  EXPECT_EQ(number.substr(number.size() - 4), "0003");
  EXPECT_TRUE(shop.call("GET", "/api/v1/treasury/actual-balance", nullptr, token)
                  .data()["reconciliation"]["matches"]
                  .get<bool>());
}

}  // namespace
}  // namespace qimo::test
