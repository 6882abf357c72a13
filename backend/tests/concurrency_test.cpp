// Requests side by side on the real executable: list answers reused until the
// next write and revalidated by their ETag, parallel writes each recorded once
// with the figures adding up, and reads that never wait for a slow login.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "service.h"

namespace qimo::test {
namespace {

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<Service>(dir_.path() / "data");
    admin_ = service_->login("admin", kAdminPassword);
  }

  Answer get(const std::string& path, const std::map<std::string, std::string>& headers = {}) {
    return service_->call("GET", path, nullptr, admin_, headers);
  }

  TempDir dir_;
  std::unique_ptr<Service> service_;
  std::string admin_;
};

TEST_F(Concurrency, ListsAreReusedUntilTheNextWriteAndRevalidatedByTheirTag) {
  Answer first = get("/api/v1/customers");
  ASSERT_TRUE(first.ok()) << first.body;
  const std::string tag = first.headers["ETag"];
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(get("/api/v1/customers").body, first.body);
  EXPECT_EQ(get("/api/v1/customers", {{"If-None-Match", tag}}).status, 304);

  // A write makes the old tag stale and the next answer fresh.
  Answer made = service_->call("POST", "/api/v1/customers",
                               {{"name", "عميل جديد"}, {"phone", "01011111111"}}, admin_);
  ASSERT_EQ(made.status, 201) << made.body;
  Answer after = get("/api/v1/customers", {{"If-None-Match", tag}});
  ASSERT_EQ(after.status, 200);
  EXPECT_NE(after.headers["ETag"], tag);
  EXPECT_EQ(after.data().at("total"), first.data().at("total").get<int>() + 1);

  // A refused write changes nothing and keeps the tag.
  const std::string current = after.headers["ETag"];
  EXPECT_EQ(service_->call("POST", "/api/v1/customers", {{"name", ""}}, admin_).status, 400);
  EXPECT_EQ(get("/api/v1/customers", {{"If-None-Match", current}}).status, 304);

  // The tag names the access check's result too: no token, no answer.
  EXPECT_EQ(
      service_->call("GET", "/api/v1/customers", nullptr, "", {{"If-None-Match", current}}).status,
      401);

  // A tag of an earlier run of the service never matches.
  service_->stop();
  service_->start();
  admin_ = service_->login("admin", kAdminPassword);
  EXPECT_EQ(get("/api/v1/customers", {{"If-None-Match", current}}).status, 200);
}

TEST_F(Concurrency, ParallelRepeatsOfOneSubmissionAreRecordedOnce) {
  // Two writers send every key at the same moment (a lost answer repeated by
  // a second window), four pairs side by side.
  constexpr int kPairs = 4, kEach = 12;
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 2 * kPairs; ++t) {
    writers.emplace_back([&, pair = t % kPairs] {
      for (int i = 0; i < kEach; ++i) {
        const std::string key = "IDEM-TEST-" + std::to_string(pair) + "-" + std::to_string(i);
        json body = {{"reason", "إضافة " + key},
                     {"amount", "10.25"},
                     {"paymentMethod", "CASH"},
                     {"idempotencyKey", key}};
        if (!service_->call("POST", "/api/v1/treasury/manual-addition", body, admin_).ok()) {
          ++failures;
        }
        if (!get("/api/v1/customers").ok()) ++failures;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures, 0);
  Answer additions = get("/api/v1/treasury/manual-additions");
  ASSERT_TRUE(additions.ok()) << additions.body;
  EXPECT_EQ(additions.data().at("items").size(), static_cast<size_t>(kPairs * kEach));
  Answer balance = get("/api/v1/treasury/actual-balance");
  ASSERT_TRUE(balance.ok()) << balance.body;
  EXPECT_EQ(balance.data().at("actualBalancePiastres"), kPairs * kEach * 1025);
  EXPECT_EQ(balance.data().at("reconciliation").at("matches"), true) << balance.body;
}

TEST_F(Concurrency, ReadsGoOnWhileLoginsHash) {
  std::atomic<bool> flooding{true};
  std::vector<std::thread> flooders;
  for (int t = 0; t < 4; ++t) {
    flooders.emplace_back([&] {
      while (flooding)
        service_->call("POST", "/api/v1/auth/login",
                       {{"username", "admin"}, {"password", "wrong"}});
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(get("/api/v1/orders").ok());
    // Generous: a read waits for no hash at all; this bound only catches a
    // read queued behind the flood.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
  flooding = false;
  for (auto& flooder : flooders) flooder.join();
}

}  // namespace
}  // namespace qimo::test
