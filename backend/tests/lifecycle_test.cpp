// Start, restart and crash: the first administrator's password, idempotent
// sync across restarts, a SIGKILL in the middle of a run of pushes, and a
// database written by an earlier version.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "service.h"

namespace qimo::test {
namespace {

// Whatever identifies the operation is built from n, so calling this twice with one n gives the
// same operation, which is what the replays below rely on. For n = 1 the operationId is
// 018f3a5b-100000001-0000 and the key IDEM-ORD-1765000000001. The customer depends on n % 5 alone,
// so orders 0, 5 and 10 carry the same name and phone.
json queued_order(int n) {
  return {{"operationId", "018f3a5b-" + std::to_string(100000000 + n) + "-0000"},
          {"entityType", "orders"},
          {"entityId", nullptr},
          {"action", "INSERT"},
          {"idempotencyKey", "IDEM-ORD-" + std::to_string(1765000000000LL + n)},
          {"clientTimestamp", "2026-08-30T09:15:00.000Z"},
          {"payload",
           {{"customer",
             {{"name", "عميل " + std::to_string(n % 5)},
              {"phone", "0100000000" + std::to_string(n % 5)}}},
            {"paymentMethod", n % 2 ? "CASH" : "DEFERRED"},
            {"items", json::array({{{"productType", "BANNER"},
                                    {"itemDescription", "بانر"},
                                    {"widthCm", 300},
                                    {"heightCm", 200},
                                    {"unitPrice", "150.00"},
                                    {"quantity", "1.000"}}})}}}};
}

// Operations must already be a JSON array; a single order is wrapped by the caller.
json push_body(const json& operations) {
  return {{"clientId", "CLIENT-WEB-APP"}, {"deviceName", "test"}, {"operations", operations}};
}

TEST(Lifecycle, GeneratesTheFirstAdminPasswordOnceAndKeepsItPrivate) {
  TempDir dir;
  std::string password;
  {
    Service service(dir.path(), {{"QIMO_ADMIN_PASSWORD", ""}});
    std::ifstream file(dir.path() / "admin-password.txt");
    std::getline(file, password);
    // A missing file leaves the password blank. Stopping here matters because a search for blank
    // text succeeds in any output, so the next check would prove nothing.
    ASSERT_GE(password.size(), 12u);
    EXPECT_NE(service.output().find(password), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat((dir.path() / "admin-password.txt").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode; 0600 leaves read and write to the owner and
    // nothing to group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    service.login("admin", password);
  }
  // The block above has destroyed the first service by now, so this one starts alone on the same
  // folder. It must accept the old password without printing it again.
  Service again(dir.path(), {{"QIMO_ADMIN_PASSWORD", ""}});
  EXPECT_EQ(again.output().find(password), std::string::npos);
  again.login("admin", password);
}

TEST(Lifecycle, PushIsIdempotentAcrossRestarts) {
  TempDir dir;
  Service service(dir.path());
  std::string token = service.login("admin", kAdminPassword);
  // Both pushes send this same array, so the idempotency key is identical before and after the
  // restart.
  json operations = json::array({queued_order(1)});
  Answer first = service.call("POST", "/api/v1/sync/push", push_body(operations), token);
  ASSERT_EQ(first.data()["results"][0]["status"], "SYNCED") << first.body;

  service.stop();
  service.start();
  Answer again = service.call("POST", "/api/v1/sync/push", push_body(operations), token);
  ASSERT_TRUE(again.ok()) << again.body;  // the token outlives the restart
  EXPECT_EQ(again.data()["results"][0]["alreadyProcessed"], true);
  // The flag alone could be right while a second row was written, so the list is counted too.
  EXPECT_EQ(service.call("GET", "/api/v1/orders", nullptr, token).data()["items"].size(), 1u);
}

TEST(Lifecycle, EveryQueuedOrderExistsOnceAfterACrashMidPush) {
  TempDir dir;
  Service service(dir.path());
  std::string token = service.login("admin", kAdminPassword);
  const int count = 60;
  json batch = json::array();
  for (int n = 0; n < count; ++n) batch.push_back(queued_order(n));

  // Push one operation per request until the service is killed under us.
  std::atomic<int> acknowledged{0};
  // Ends the wait below when the pusher stops before ten acknowledgements; without it, an early
  // failure would leave the main thread looping forever.
  std::atomic<bool> finished{false};
  std::thread pusher([&] {
    for (int n = 0; n < count; ++n) {
      // An exception that left the thread's function would terminate the whole test program, and a
      // call cut off by the kill may throw.
      try {
        Answer answer =
            service.call("POST", "/api/v1/sync/push", push_body(json::array({batch[n]})), token);
        if (!answer.ok()) break;
        // Counts only answers that arrived, so an order may be stored without being counted here.
        ++acknowledged;
      } catch (const std::exception&) {
        break;
      }
    }
    finished = true;
  });
  while (acknowledged < 10 && !finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The kill comes before the join: joining first would let the pusher work through all its
  // orders. After the join the count no longer changes.
  service.kill_hard();
  pusher.join();
  // If all 60 were acknowledged, the kill came too late to interrupt anything and the rest would
  // say nothing about a crash.
  ASSERT_LT(acknowledged.load(), count);

  service.start();
  // The whole batch goes again, including orders stored before the kill; their keys are unchanged,
  // so each must end up SYNCED without a duplicate.
  Answer replay = service.call("POST", "/api/v1/sync/push", push_body(batch), token);
  ASSERT_TRUE(replay.ok()) << replay.body;
  int already = 0;
  for (const auto& result : replay.data()["results"]) {
    EXPECT_EQ(result["status"], "SYNCED");
    already += result["alreadyProcessed"].get<bool>();
  }
  // At least, not exactly: with 12 answers received and a 13th order stored whose answer was lost,
  // the replay reports 13 as already processed.
  EXPECT_GE(already, acknowledged.load());
  json orders = service.call("GET", "/api/v1/orders", nullptr, token).data()["items"];
  EXPECT_EQ(orders.size(), static_cast<size_t>(count));
  // A set folds equal values together, so two orders sharing a number would leave 59 entries
  // instead of 60.
  std::set<std::string> numbers;
  for (const auto& order : orders) numbers.insert(order["order_number"].get<std::string>());
  EXPECT_EQ(numbers.size(), static_cast<size_t>(count));
  // Five distinct typed-in customers, each created once.
  EXPECT_EQ(service.call("GET", "/api/v1/customers", nullptr, token).data()["items"].size(), 5u);
  json balance = service.call("GET", "/api/v1/treasury/actual-balance", nullptr, token).data();
  EXPECT_TRUE(balance["reconciliation"]["matches"].get<bool>());
}

// A database as the version before keyed content left it: an expense stored
// under its key, and a cancelled order whose refund was recorded while the
// order still showed itself paid.
TEST(Lifecycle, StoredKeysAndRefundedOrdersSurviveTheUpgrade) {
  TempDir dir;
  {
    // The old file is written directly through SQLite and closed before the service starts, so the
    // service meets it as existing data.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "qimo.sqlite3").c_str(), &db), SQLITE_OK);
    auto exec = [&](const std::string& sql) {
      char* error = nullptr;
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
          << (error ? error : "");
      // sqlite3_exec allocates the message, so it is released here; on success the pointer is null
      // and freeing it does nothing.
      sqlite3_free(error);
    };
    // Only the first two schema files are applied, in order, to match the user_version of 2 set
    // below.
    for (const char* file : {"001_initial.sql", "002_list_indexes.sql"}) {
      std::ifstream in(std::filesystem::path(QIMO_SCHEMA_DIR) / file);
      std::stringstream sql;
      sql << in.rdbuf();
      exec(sql.str());
    }
    // The payments cancel out, 5000 - 5000 = 0, while the order row still says 5000 paid. With the
    // expense of 1000, the treasury stands at 5000 - 5000 - 1000 = -1000.
    exec(R"(PRAGMA user_version=2;
      INSERT INTO customers VALUES ('c1', 'عميل قديم', '0100', '', '2026-01-01T10:00:00.000Z');
      INSERT INTO orders (id, order_number, customer_id, payment_method, status, payment_status,
        total_amount_piastres, paid_amount_piastres, cancel_reason, cancelled_at, source,
        created_at, updated_at)
        VALUES ('o1', 'ORD-2026-01-0001', 'c1', 'CASH', 'CANCELLED', 'FULLY_PAID', 5000, 5000,
        'x', '2026-01-02T10:00:00.000Z', 'WEB', '2026-01-01T10:00:00.000Z',
        '2026-01-02T10:00:00.000Z');
      INSERT INTO payments VALUES ('p1', 'o1', 5000, 'CASH', '2026-01-01T10:00:00.000Z'),
        ('p2', 'o1', -5000, 'CASH', '2026-01-02T10:00:00.000Z');
      INSERT INTO expenses VALUES ('e1', 'FIXED', 'RENT', 'إيجار', 1000, 'CASH',
        '2026-01-03T10:00:00.000Z', NULL, 'EXP-1767000000000-old00');
      UPDATE treasury SET balance_piastres = -1000;)");
    sqlite3_close(db);
  }
  Service service(dir.path());
  std::string token = service.login("admin", kAdminPassword);
  json order = service.call("GET", "/api/v1/orders/o1", nullptr, token).data();
  // Paid now agrees with the payments' sum of 0. Nothing remains due either, although the total is
  // 5000, because the order is cancelled.
  EXPECT_EQ(order["paid_amount_piastres"], 0);
  EXPECT_EQ(order["remaining_amount_piastres"], 0);
  EXPECT_EQ(order["payment_status"], "UNPAID");

  // The stored key still answers its record; its content was never kept.
  Answer repeat = service.call("POST", "/api/v1/expenses",
                               {{"expenseType", "FIXED"},
                                {"category", "RENT"},
                                {"amount", "10.00"},
                                {"paymentMethod", "CASH"},
                                {"description", "إيجار"},
                                {"idempotencyKey", "EXP-1767000000000-old00"}},
                               token);
  EXPECT_EQ(repeat.status, 200) << repeat.body;
  EXPECT_EQ(repeat.data()["id"], "e1");
  EXPECT_EQ(service.call("GET", "/api/v1/expenses", nullptr, token).data()["items"].size(), 1u);
  json balance = service.call("GET", "/api/v1/treasury/actual-balance", nullptr, token).data();
  // -1000 piastres is -10.00; had the repeated expense been booked again, this would read -20.00.
  EXPECT_EQ(balance["actualBalanceEgp"], "-10.00 جم");
  EXPECT_TRUE(balance["reconciliation"]["matches"].get<bool>());
}

TEST(Lifecycle, DemoWorkshopIsConsistent) {
  TempDir dir;
  Service service(dir.path(), {{"QIMO_DEMO_DATA", "1"}});
  std::string token = service.login("cashier", kAdminPassword);  // staff share the password
  json orders = service.call("GET", "/api/v1/orders", nullptr, token).data()["items"];
  EXPECT_GE(orders.size(), 30u);
  std::string admin = service.login("admin", kAdminPassword);
  json balance = service.call("GET", "/api/v1/treasury/actual-balance", nullptr, admin).data();
  EXPECT_TRUE(balance["reconciliation"]["matches"].get<bool>());
  json materials =
      service.call("GET", "/api/v1/inventory/materials", nullptr, admin).data()["items"];
  int low = 0;
  for (const auto& m : materials) low += m["is_low_stock"].get<bool>();
  // Some materials must be low and some not, so the demo shows both states. An empty list fails as
  // well, since low would stay 0.
  EXPECT_GT(low, 0);
  EXPECT_LT(low, static_cast<int>(materials.size()));
}

}  // namespace
}  // namespace qimo::test
