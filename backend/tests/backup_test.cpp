// Backups of the embedded database: copies made while eight clients write are
// sound and hold every write acknowledged before they were asked for; a copy
// restores with `--restore` or from the backups tab; broken, foreign and
// tampered files are refused unchanged; a restore keeps the copy it restores,
// waits for no running service, and ends every session.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "service.h"

namespace qimo::test {
namespace {

namespace fs = std::filesystem;

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// Opens a database file for inspection without being able to change it. Lacking the create flag, a
// missing file is an error, not a new empty database. The handle takes ownership before the status
// is checked, because SQLite can hand back a connection to be closed even when opening fails.
Handle open_read_only(const fs::path& file) {
  sqlite3* db = nullptr;
  int status = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  Handle handle(db, sqlite3_close);
  EXPECT_EQ(status, SQLITE_OK) << file;
  return handle;
}

// Returns the first column of each row as text. The text is copied at once, since SQLite's pointer
// lasts only until the next step. Queries must not yield NULL there, as a string cannot be built
// from a null pointer.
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

// How a run of the program ended; status is -1 if it could not be started or did not exit
// normally.
struct Outcome {
  int status;
  std::string output;
};

// `qimo-backend --restore FILE` on the data folder, as a shop would run it.
Outcome restore(const fs::path& data_dir, const fs::path& file) {
  // The settings stand before the program, so they hold for this run only. Standard error is
  // joined to standard output because the pipe carries only the latter, and tests look for the
  // refusal text in it.
  std::string command = "QIMO_DATA_DIR='" + data_dir.string() + "' QIMO_ADMIN_PASSWORD='" +
                        kAdminPassword + "' '" + QIMO_BACKEND_PATH + "' --restore '" +
                        file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Outcome run{-1, ""};
  if (!pipe) return run;
  // The output is read to its end before pclose; a program blocked on a full pipe would never
  // exit.
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  int status = pclose(pipe);
  // pclose returns a wait status, not the exit code, so code 1 must be unpacked from it.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Names are what tests use to tell databases apart: a customer added before a copy and one added
// after it show which data is being served.
std::set<std::string> customer_names(Service& service, const std::string& token) {
  std::set<std::string> names;
  Answer answer = service.call("GET", "/api/v1/customers", nullptr, token);
  for (const auto& row : answer.data()["items"]) names.insert(row["name"].get<std::string>());
  return names;
}

// Comparing two of these sets shows files added or removed, not files whose contents changed.
std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A backup file name for a moment `offset` from now.
std::string backup_name(const std::string& kind, std::chrono::system_clock::duration offset) {
  // The stamp is in UTC with the milliseconds fixed at 000: kind "daily" at 08:07:09 on 5 March
  // 2026 gives qimo-daily-20260305T080709000Z.sqlite3.
  std::time_t time =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + offset);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S000Z", std::gmtime(&time));
  return "qimo-" + kind + "-" + stamp + ".sqlite3";
}

// The list once the start's own copies (the day's and the month's, made beside
// the serving threads) are in it, or after a deadline far beyond what they take.
json list_after_start_copies(Service& service, const std::string& token) {
  // Past the deadline the last list is returned as it is, so the caller's own check fails and
  // shows it instead of the test hanging. The steady clock is unaffected by changes to the system
  // time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    json listed = service.call("GET", "/api/v1/backups", nullptr, token).data();
    std::set<std::string> kinds;
    for (const auto& item : listed["items"]) kinds.insert(item["kind"]);
    if ((kinds.count("DAILY") && kinds.count("MONTHLY")) ||
        std::chrono::steady_clock::now() > deadline) {
      return listed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Each test gets a service on a fresh data folder, signed in as the admin. There are two ways to
// restore: the free function restore runs the program itself and needs the service stopped, while
// restore_from_tab asks the running service. Either way token_ is no longer good afterwards, so
// tests sign in again before looking at the data. Copies are also opened directly with SQLite, so
// that what they hold is not judged by the service alone.
class Backups : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body, which would otherwise use a service_ that is
    // still null.
    if (std::getenv("QIMO_TEST_ENGINE")) GTEST_SKIP() << "the embedded database only";
    service_ = std::make_unique<Service>(data_dir());
    token_ = service_->login("admin", kAdminPassword);
  }
  fs::path data_dir() const { return dir_.path() / "data"; }
  // The folder used until another is chosen in the tab or set by QIMO_BACKUP_DIR.
  fs::path backup_dir() const { return data_dir() / "backups"; }

  std::string add_customer(const std::string& name) {
    Answer answer =
        service_->call("POST", "/api/v1/customers", {{"name", name}, {"phone", "0100"}}, token_);
    EXPECT_TRUE(answer.ok()) << answer.body;
    return name;
  }

  // Returns the file name, not a path, since the copy may lie in a chosen folder.
  std::string back_up_now() {
    Answer made = service_->call("POST", "/api/v1/backups", json::object(), token_);
    EXPECT_EQ(made.status, 201) << made.body;
    return made.data().value("name", "");
  }

  // The confirmation word defaults to the one the service accepts; tests of refusals pass another.
  Answer restore_from_tab(const std::string& name, const std::string& token,
                          const std::string& word = "استرجاع") {
    return service_->call("POST", "/api/v1/backups/restore",
                          {{"name", name}, {"confirmation", word}}, token);
  }

  // Outlives service_, which is declared later and so destroyed first.
  TempDir dir_;
  std::unique_ptr<Service> service_;
  std::string token_;
};

TEST_F(Backups, CopiesMadeWhileEightClientsWriteHoldEveryAcknowledgedWrite) {
  // The first start of the day made the day's and the month's copies.
  json listed = list_after_start_copies(*service_, token_);
  std::set<std::string> kinds;
  for (const auto& item : listed["items"]) kinds.insert(item["kind"]);
  EXPECT_TRUE(kinds.count("DAILY") && kinds.count("MONTHLY")) << listed;
  EXPECT_EQ(listed["directory"], backup_dir().string());

  // Guards acknowledged, which eight writers append to while the main thread reads it.
  std::mutex mutex;
  std::vector<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int client = 0; client < 8; ++client) {
    // The client number is captured by value, because the loop variable changes and ends while the
    // thread runs; the shared state is captured by reference.
    writers.emplace_back([&, client] {
      for (int n = 0; !stop; ++n) {
        std::string name = "client" + std::to_string(client) + "-" + std::to_string(n);
        Answer answer = service_->call("POST", "/api/v1/customers",
                                       {{"name", name}, {"phone", "0100"}}, token_);
        // A name is recorded only after the service has confirmed it, as a copy owes nothing to a
        // write still in flight.
        if (answer.ok()) {
          std::lock_guard lock(mutex);
          acknowledged.push_back(name);
        }
      }
    });
  }
  // A copy and the names acknowledged before it was asked for, which are the ones it must hold.
  struct Copy {
    std::string name;
    std::vector<std::string> before;
  };
  std::vector<Copy> copies;
  for (int round = 0; round < 3; ++round) {
    // Wait for some writes to be acknowledged since the last copy.
    for (;;) {
      // The rounds wait for 20, 40 and 60 names in all. The lock is released at the end of each
      // pass, which lets the writers in.
      std::lock_guard lock(mutex);
      if (acknowledged.size() >= static_cast<size_t>(20 * (round + 1))) break;
    }
    std::vector<std::string> before;
    {
      std::lock_guard lock(mutex);
      // Taken before the copy is requested. Writes confirmed between this line and the copy may be
      // in it or not, so they are not demanded.
      before = acknowledged;
    }
    Answer made = service_->call("POST", "/api/v1/backups", json::object(), token_);
    ASSERT_EQ(made.status, 201) << made.body;
    EXPECT_GT(made.data()["sizeBytes"].get<std::int64_t>(), 0);
    copies.push_back({made.data()["name"], std::move(before)});
  }
  stop = true;
  // The threads use local variables by reference, so they must end before the test does.
  for (auto& writer : writers) writer.join();

  for (const Copy& copy : copies) {
    Handle db = open_read_only(backup_dir() / copy.name);
    // SQLite answers a single row "ok" for a sound database and lists the problems otherwise.
    EXPECT_EQ(column(db.get(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    auto stored = column(db.get(), "SELECT name FROM customers");
    std::set<std::string> names(stored.begin(), stored.end());
    // Checked in one direction only: a copy may hold more names than were acknowledged, never
    // fewer.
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

  // Not while a service has the data folder open.
  Outcome running = restore(data_dir(), copy);
  // Refused before the file matters: this copy is good and restores below once the service has
  // stopped.
  EXPECT_EQ(running.status, 1) << running.output;
  EXPECT_NE(running.output.find("البرنامج يعمل الآن على هذه البيانات"), std::string::npos)
      << running.output;
  EXPECT_TRUE(customer_names(*service_, token_).count("بعد النسخة"));
  // With the service still running, the files below would be refused for that reason and their
  // contents never judged.
  service_->stop();

  // Refused files leave the database as it is.
  fs::path truncated = dir_.path() / "truncated.sqlite3";
  fs::copy_file(copy, truncated);
  // Cut in half, the file keeps its SQLite header, so it still looks like a database at first
  // sight.
  fs::resize_file(truncated, fs::file_size(copy) / 2);
  fs::path foreign = dir_.path() / "foreign.sqlite3";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    // A sound database, but not this product's: its user_version stays at SQLite's default of 0.
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x');", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
  }
  fs::path text = dir_.path() / "notes.txt";
  std::ofstream(text) << "not a database at all, just some words\n";
  // Copies of this product's data with something added or changed behind its back.
  struct Tampered {
    // The change made to a good copy and the part of the refusal that must name what was found.
    const char* file;
    const char* sql;
    const char* says;
  };
  // The first three add a trigger, a view and a table. The fourth leaves the tables alone but
  // claims schema version 2, which they do not match; the last changes a known table.
  const Tampered tampered[] = {
      {"trigger.sqlite3",
       "CREATE TRIGGER wipe AFTER INSERT ON customers BEGIN DELETE FROM orders; END;",
       "المُشغِّل «wipe»"},
      {"view.sqlite3", "CREATE VIEW everyone AS SELECT * FROM users;", "العرض «everyone»"},
      {"foreign-table.sqlite3", "CREATE TABLE notes (text TEXT);", "الجدول «notes»"},
      {"older-claim.sqlite3", "PRAGMA user_version=2;", "لا يطابق الإصدار 2"},
      {"altered.sqlite3", "ALTER TABLE customers ADD COLUMN secret TEXT;",
       "الجدول «customers» مختلف"},
  };
  std::vector<std::pair<fs::path, std::string>> refused = {
      {truncated, "تالف"},
      {foreign, "لا يحمل إصدار المخطط"},
      {text, "تالف"},
      {dir_.path() / "missing.sqlite3", "غير موجود"}};
  for (const Tampered& row : tampered) {
    fs::path file = dir_.path() / row.file;
    // A new copy for each row, so each refusal answers to one change alone.
    fs::copy_file(copy, file);
    run_sql(file, row.sql);
    refused.emplace_back(file, row.says);
  }
  // Taken with the service stopped, so only the restores below could alter the folder.
  const std::set<std::string> copies_before = files_in(backup_dir());
  for (const auto& [bad, says] : refused) {
    Outcome run = restore(data_dir(), bad);
    EXPECT_EQ(run.status, 1) << bad << ": " << run.output;
    EXPECT_NE(run.output.find("رُفضت الاستعادة"), std::string::npos) << run.output;
    // Exit status 1 also means a running service, so the reason itself has to be matched.
    EXPECT_NE(run.output.find(says), std::string::npos) << bad << ": " << run.output;
  }
  EXPECT_EQ(files_in(backup_dir()), copies_before) << "a refused restore kept a copy";
  service_->start();
  token_ = service_->login("admin", kAdminPassword);
  EXPECT_TRUE(customer_names(*service_, token_).count("بعد النسخة"));
  // Stopped again, as the restore that follows must find the data folder free.
  service_->stop();

  Outcome run = restore(data_dir(), copy);
  ASSERT_EQ(run.status, 0) << run.output;
  service_->start();
  token_ = service_->login("admin", kAdminPassword);
  // The first customer present and the second gone shows that the copy replaced the data and was
  // not merged into it.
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
  // The later customer exists only in the replaced database, so finding it proves which data was
  // kept.
  EXPECT_NE(std::find(stored.begin(), stored.end(), "بعد النسخة"), stored.end());
}

TEST_F(Backups, RestoringTheOldestKeptCopyKeepsIt) {
  add_customer("في النسخة");
  std::string made = back_up_now();
  add_customer("بعد النسخة");
  // Ten copies kept from before earlier restores, the oldest first: restoring
  // that one keeps an eleventh, which must not push out the file restored.
  std::string oldest;
  for (int day = 1; day <= 10; ++day) {
    // The day is padded to two digits so that names sort by date: 20200101 to 20200110. All ten
    // are clones of a good copy, so the chosen one can really be restored.
    std::string name = "qimo-before-restore-202001" + std::string(day < 10 ? "0" : "") +
                       std::to_string(day) + "T080000000Z.sqlite3";
    fs::copy_file(backup_dir() / made, backup_dir() / name);
    if (oldest.empty()) oldest = name;
  }
  Answer restored = restore_from_tab(oldest, token_);
  ASSERT_EQ(restored.status, 200) << restored.body;
  EXPECT_EQ(restored.data()["restored"], oldest);
  EXPECT_TRUE(fs::exists(backup_dir() / oldest));

  // The restore ended the old session, so the data can only be read after a new sign-in.
  token_ = service_->login("admin", kAdminPassword);
  auto names = customer_names(*service_, token_);
  EXPECT_TRUE(names.count("في النسخة"));
  EXPECT_FALSE(names.count("بعد النسخة"));
  // The replaced data was kept, and the restore is in the restored data's trail.
  std::string kept = restored.data()["kept"];
  EXPECT_TRUE(fs::exists(backup_dir() / kept));
  Handle db = open_read_only(data_dir() / "qimo.sqlite3");
  // Read from the live database file. Exactly one RESTORE event is expected, naming the restored
  // file; an event written before the swap would have gone with the replaced data.
  EXPECT_EQ(column(db.get(), "SELECT entity_id FROM audit_events WHERE kind = 'RESTORE'"),
            std::vector<std::string>{oldest});
}

TEST_F(Backups, RestoreFromTheTabEndsEverySession) {
  // The four tokens differ in what the copy knows of them. This one and token_ are live both in
  // the copy and now.
  std::string kept_on = service_->login("admin", kAdminPassword);
  std::string logged_out = service_->login("admin", kAdminPassword);
  std::string made = back_up_now();
  // This session is live inside the copy but ended since: bringing back the copy's sessions as
  // they were would revive it.
  ASSERT_EQ(service_->call("POST", "/api/v1/auth/logout", json::object(), logged_out).status, 200);
  // Started after the copy, so the copy has no record of it.
  std::string after_copy = service_->login("admin", kAdminPassword);

  Answer restored = restore_from_tab(made, token_);
  ASSERT_EQ(restored.status, 200) << restored.body;
  EXPECT_TRUE(restored.data()["signedOut"].get<bool>());
  for (const std::string& token : {token_, kept_on, logged_out, after_copy}) {
    EXPECT_EQ(service_->call("GET", "/api/v1/customers", nullptr, token).status, 401);
  }
  // Only the sessions end; the account and its password still work.
  EXPECT_FALSE(service_->login("admin", kAdminPassword).empty());
}

TEST_F(Backups, TheRestoreEndpointTakesOnlyAListedCopyFromAnAdministratorWhoConfirms) {
  std::string made = back_up_now();
  Answer created = service_->call("POST", "/api/v1/users",
                                  {{"username", "manager1"},
                                   {"password", "pass-1234"},
                                   {"fullName", "مدير"},
                                   {"roleNames", json::array({"MANAGER"})}},
                                  token_);
  ASSERT_EQ(created.status, 201) << created.body;
  std::string manager = service_->login("manager1", "pass-1234");
  // A link named like a copy is not one of the folder's copies.
  fs::create_symlink(data_dir() / "qimo.sqlite3",
                     backup_dir() / "qimo-manual-20200101T000000000Z.sqlite3");
  // The name, token and word sent, and the status that must come back.
  struct Case {
    std::string name, token, word;
    int status;
  };
  // The first row fails on the role alone, the next two on the word alone. The rest are confirmed
  // by the admin but name no listed copy: a path out of the folder, a full path to a real copy, a
  // well-formed name with no file, the link, and an empty name.
  const Case cases[] = {
      {made, manager, "استرجاع", 403},
      {made, token_, "", 400},
      {made, token_, "نعم", 400},
      {"../qimo.sqlite3", token_, "استرجاع", 404},
      {(backup_dir() / made).string(), token_, "استرجاع", 404},
      {"qimo-manual-20990101T000000000Z.sqlite3", token_, "استرجاع", 404},
      {"qimo-manual-20200101T000000000Z.sqlite3", token_, "استرجاع", 404},
      {"", token_, "استرجاع", 404},
  };
  for (const Case& row : cases) {
    Answer answer = restore_from_tab(row.name, row.token, row.word);
    EXPECT_EQ(answer.status, row.status) << row.name << " / " << row.word << ": " << answer.body;
    EXPECT_FALSE(answer.message().empty());
  }
  // Nothing was restored: every session still works and no copy was kept.
  EXPECT_EQ(service_->call("GET", "/api/v1/customers", nullptr, manager).status, 200);
  Answer listed = service_->call("GET", "/api/v1/backups", nullptr, token_);
  ASSERT_TRUE(listed.ok()) << listed.body;
  EXPECT_FALSE(listed.data()["items"].empty());
  // A restore keeps the replaced data first, so such a copy here would mean one of the refused
  // requests had got that far.
  for (const auto& item : listed.data()["items"]) EXPECT_NE(item["kind"], "BEFORE_RESTORE");
}

TEST_F(Backups, AnOlderSchemaCopyIsBroughtUpToDate) {
  // The program refuses to restore while a service has the data open.
  service_->stop();
  fs::path old = dir_.path() / "old.sqlite3";
  std::string sql;
  // The first two schema files in order; the second builds on the first.
  for (const char* file : {"001_initial.sql", "002_list_indexes.sql"}) {
    std::ifstream in(fs::path(QIMO_SCHEMA_DIR) / file);
    std::stringstream text;
    text << in.rdbuf();
    sql += text.str();
  }
  // The version is set by hand because the files are run outside the service. Without it the
  // database would be refused as having no schema version.
  run_sql(old, sql + R"(PRAGMA user_version=2;
    INSERT INTO customers VALUES ('c1', 'عميل قديم', '0100', '', '2026-01-01T10:00:00.000Z');)");
  Outcome run = restore(data_dir(), old);
  ASSERT_EQ(run.status, 0) << run.output;
  service_->start();
  token_ = service_->login("admin", kAdminPassword);
  EXPECT_TRUE(customer_names(*service_, token_).count("عميل قديم"));
  Handle db = open_read_only(data_dir() / "qimo.sqlite3");
  // Compared with 2, not with the newest version, so the test stays valid when schema files are
  // added.
  EXPECT_GT(std::stoi(column(db.get(), "PRAGMA user_version").at(0)), 2);
}

TEST_F(Backups, TheChosenFolderTakesTheNextCopyAndOnlyThisUserReadsIt) {
  // Neither level of this folder exists yet, so the service has to create both.
  fs::path chosen = dir_.path() / "usb" / "qimo-copies";
  fs::path blocked = dir_.path() / "a-file";
  std::ofstream(blocked) << "x";
  // One path is not absolute; the other lies below a regular file, where no folder can be made.
  for (const std::string& bad : {std::string("relative/folder"), (blocked / "sub").string()}) {
    Answer refused =
        service_->call("PUT", "/api/v1/backups/directory", {{"directory", bad}}, token_);
    EXPECT_EQ(refused.status, 400) << refused.body;
  }
  Answer saved =
      service_->call("PUT", "/api/v1/backups/directory", {{"directory", chosen.string()}}, token_);
  ASSERT_EQ(saved.status, 200) << saved.body;
  std::string made = back_up_now();
  EXPECT_TRUE(fs::exists(chosen / made));
  // The copy goes to the chosen folder instead of the default one, not to both.
  EXPECT_FALSE(fs::exists(backup_dir() / made));
  // The modes must match exactly: 0700 for the folder and 0600 for the copy, with nothing for
  // group or others.
  EXPECT_EQ(fs::status(chosen).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(chosen / made).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  Answer listed = service_->call("GET", "/api/v1/backups", nullptr, token_);
  EXPECT_EQ(listed.data()["directory"], chosen.string());
  EXPECT_FALSE(listed.data()["directoryFixed"].get<bool>());
  // The list is newest first and now reads the chosen folder.
  EXPECT_EQ(listed.data()["items"][0]["name"], made);

  // The installation's folder wins, and the tab cannot change it.
  TempDir other;
  // A second service with its own data, since the setting is given when it starts.
  Service fixed(other.path() / "data", {{"QIMO_BACKUP_DIR", (other.path() / "fixed").string()}});
  std::string token = fixed.login("admin", kAdminPassword);
  // The first service accepted this same folder, so the 409 is about the fixed setting and not the
  // path.
  EXPECT_EQ(fixed.call("PUT", "/api/v1/backups/directory", {{"directory", chosen.string()}}, token)
                .status,
            409);
  Answer fixed_list = fixed.call("GET", "/api/v1/backups", nullptr, token);
  EXPECT_TRUE(fixed_list.data()["directoryFixed"].get<bool>());
  EXPECT_EQ(fixed_list.data()["directory"], (other.path() / "fixed").string());
}

TEST_F(Backups, ALinkOrACopyDatedAheadDoesNotCountAsTodays) {
  TempDir other;
  fs::path backups = other.path() / "data" / "backups";
  // Made before the service starts, because its start decides whether the day's and the month's
  // copies are still due.
  fs::create_directories(backups);
  std::ofstream(other.path() / "elsewhere.sqlite3") << "x";
  // An offset of zero gives the link today's stamp. Its target exists, so it is not passed over
  // merely as a broken link.
  fs::create_symlink(other.path() / "elsewhere.sqlite3", backups / backup_name("daily", {}));
  fs::create_symlink(other.path() / "elsewhere.sqlite3", backups / backup_name("monthly", {}));
  // 400 days is more than a year, so neither the day nor the month can be the current one.
  std::string ahead = backup_name("daily", std::chrono::hours(24 * 400));
  std::ofstream(backups / ahead) << "x";
  Service started(other.path() / "data");
  std::string token = started.login("admin", kAdminPassword);
  std::set<std::string> made;
  json listed = list_after_start_copies(started, token);
  for (const auto& item : listed["items"]) {
    std::string name = item["name"];
    // Skipped so that its own kind cannot stand in for a copy that the start failed to make.
    if (name == ahead) continue;
    EXPECT_FALSE(fs::is_symlink(backups / name)) << name << " is listed";
    made.insert(item["kind"]);
  }
  // Both kinds were made anew, so neither the links nor the file dated ahead was taken for a
  // current copy.
  EXPECT_EQ(made, (std::set<std::string>{"DAILY", "MONTHLY"}));
}

}  // namespace
}  // namespace qimo::test
