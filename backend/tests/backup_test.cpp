// Backups of the embedded database: copies made while eight clients write are
// sound and hold every write acknowledged before they were asked for; a copy
// restores with `--restore`; broken and foreign files are refused unchanged.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "service.h"

namespace qimo::test {
namespace {

namespace fs = std::filesystem;

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Handle open_read_only(const fs::path& file) {
  sqlite3* db = nullptr;
  int status = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  Handle handle(db, sqlite3_close);
  EXPECT_EQ(status, SQLITE_OK) << file;
  return handle;
}

std::vector<std::string> column(sqlite3* db, const std::string& sql) {
  std::vector<std::string> values;
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  return values;
}

struct Outcome {
  int status;
  std::string output;
};

// `qimo-backend --restore FILE` on the data folder, as a shop would run it.
Outcome restore(const fs::path& data_dir, const fs::path& file) {
  std::string command = "QIMO_DATA_DIR='" + data_dir.string() + "' QIMO_ADMIN_PASSWORD='" +
                        kAdminPassword + "' '" + QIMO_BACKEND_PATH + "' --restore '" +
                        file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Outcome run{-1, ""};
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::set<std::string> customer_names(Service& service, const std::string& token) {
  std::set<std::string> names;
  Answer answer = service.call("GET", "/api/v1/customers", nullptr, token);
  for (const auto& row : answer.data()["items"]) names.insert(row["name"].get<std::string>());
  return names;
}

class Backups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("QIMO_TEST_ENGINE")) GTEST_SKIP() << "the embedded database only";
    service_ = std::make_unique<Service>(data_dir());
    token_ = service_->login("admin", kAdminPassword);
  }
  fs::path data_dir() const { return dir_.path() / "data"; }
  fs::path backup_dir() const { return data_dir() / "backups"; }

  std::string add_customer(const std::string& name) {
    Answer answer =
        service_->call("POST", "/api/v1/customers", {{"name", name}, {"phone", "0100"}}, token_);
    EXPECT_TRUE(answer.ok()) << answer.body;
    return name;
  }

  TempDir dir_;
  std::unique_ptr<Service> service_;
  std::string token_;
};

TEST_F(Backups, CopiesMadeWhileEightClientsWriteHoldEveryAcknowledgedWrite) {
  // The first start of the day made the day's and the month's copies.
  Answer listed = service_->call("GET", "/api/v1/backups", nullptr, token_);
  ASSERT_TRUE(listed.ok()) << listed.body;
  std::set<std::string> kinds;
  for (const auto& item : listed.data()["items"]) kinds.insert(item["kind"]);
  EXPECT_TRUE(kinds.count("DAILY") && kinds.count("MONTHLY")) << listed.body;
  EXPECT_EQ(listed.data()["directory"], backup_dir().string());

  std::mutex mutex;
  std::vector<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int client = 0; client < 8; ++client) {
    writers.emplace_back([&, client] {
      for (int n = 0; !stop; ++n) {
        std::string name = "client" + std::to_string(client) + "-" + std::to_string(n);
        Answer answer = service_->call("POST", "/api/v1/customers",
                                       {{"name", name}, {"phone", "0100"}}, token_);
        if (answer.ok()) {
          std::lock_guard lock(mutex);
          acknowledged.push_back(name);
        }
      }
    });
  }
  struct Copy {
    std::string name;
    std::vector<std::string> before;
  };
  std::vector<Copy> copies;
  for (int round = 0; round < 3; ++round) {
    // Wait for some writes to be acknowledged since the last copy.
    for (;;) {
      std::lock_guard lock(mutex);
      if (acknowledged.size() >= static_cast<size_t>(20 * (round + 1))) break;
    }
    std::vector<std::string> before;
    {
      std::lock_guard lock(mutex);
      before = acknowledged;
    }
    Answer made = service_->call("POST", "/api/v1/backups", json::object(), token_);
    ASSERT_EQ(made.status, 201) << made.body;
    EXPECT_GT(made.data()["sizeBytes"].get<std::int64_t>(), 0);
    copies.push_back({made.data()["name"], std::move(before)});
  }
  stop = true;
  for (auto& writer : writers) writer.join();

  for (const Copy& copy : copies) {
    Handle db = open_read_only(backup_dir() / copy.name);
    EXPECT_EQ(column(db.get(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    auto stored = column(db.get(), "SELECT name FROM customers");
    std::set<std::string> names(stored.begin(), stored.end());
    for (const auto& name : copy.before) {
      EXPECT_TRUE(names.count(name)) << copy.name << " lacks " << name;
    }
  }
  Answer after = service_->call("GET", "/api/v1/backups", nullptr, token_);
  EXPECT_EQ(after.data()["lastBackup"]["name"], copies.back().name);
}

TEST_F(Backups, RestoreRoundTripKeepsTheReplacedDatabaseAndRefusesBadFiles) {
  add_customer("قبل النسخة");
  Answer made = service_->call("POST", "/api/v1/backups", json::object(), token_);
  ASSERT_EQ(made.status, 201) << made.body;
  fs::path copy = backup_dir() / made.data()["name"].get<std::string>();
  add_customer("بعد النسخة");
  service_->stop();

  // Refused files leave the database as it is.
  fs::path truncated = dir_.path() / "truncated.sqlite3";
  fs::copy_file(copy, truncated);
  fs::resize_file(truncated, fs::file_size(copy) / 2);
  fs::path foreign = dir_.path() / "foreign.sqlite3";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x');", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
  }
  fs::path text = dir_.path() / "notes.txt";
  std::ofstream(text) << "not a database at all, just some words\n";
  for (const fs::path& bad : {truncated, foreign, text, dir_.path() / "missing.sqlite3"}) {
    Outcome run = restore(data_dir(), bad);
    EXPECT_EQ(run.status, 1) << bad << ": " << run.output;
    EXPECT_NE(run.output.find("رُفضت الاستعادة"), std::string::npos) << run.output;
  }
  service_->start();
  token_ = service_->login("admin", kAdminPassword);
  EXPECT_TRUE(customer_names(*service_, token_).count("بعد النسخة"));
  service_->stop();

  Outcome run = restore(data_dir(), copy);
  ASSERT_EQ(run.status, 0) << run.output;
  service_->start();
  token_ = service_->login("admin", kAdminPassword);
  auto names = customer_names(*service_, token_);
  EXPECT_TRUE(names.count("قبل النسخة"));
  EXPECT_FALSE(names.count("بعد النسخة"));

  // The replaced database was kept as a copy first.
  Answer listed = service_->call("GET", "/api/v1/backups", nullptr, token_);
  std::string kept;
  for (const auto& item : listed.data()["items"]) {
    if (item["kind"] == "BEFORE_RESTORE") kept = item["name"];
  }
  ASSERT_FALSE(kept.empty()) << listed.body;
  Handle db = open_read_only(backup_dir() / kept);
  auto stored = column(db.get(), "SELECT name FROM customers");
  EXPECT_NE(std::find(stored.begin(), stored.end(), "بعد النسخة"), stored.end());
}

}  // namespace
}  // namespace qimo::test
