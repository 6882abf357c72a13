#include "backups.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "clock.h"
#include "migrations.h"

namespace qimo {

namespace fs = std::filesystem;

namespace {

// How many copies of each kind are kept; the oldest go first.
const std::map<std::string, std::size_t> kKept = {
    {"DAILY", 14}, {"MONTHLY", 12}, {"MANUAL", 14}, {"BEFORE_RESTORE", 10}};

const std::map<std::string, std::string> kNamePart = {{"DAILY", "daily"},
                                                      {"MONTHLY", "monthly"},
                                                      {"MANUAL", "manual"},
                                                      {"BEFORE_RESTORE", "before-restore"}};

// Tables every database of this product has had since its first version.
const char* const kOwnTables[] = {"users",    "user_roles",      "customers", "orders",
                                  "payments", "sync_operations", "treasury",  "audit_events"};

std::mutex place_mutex;
std::optional<BackupPlace> configured;

// One backup or restore at a time.
std::mutex copy_mutex;

std::string utf8(const fs::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path path_of(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Handle open_file(const std::string& file, int flags) {
  sqlite3* db = nullptr;
  int status = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  Handle handle(db, sqlite3_close);
  if (status != SQLITE_OK) {
    throw BackupError("تعذر فتح الملف " + file + ": " + (db ? sqlite3_errmsg(db) : "?"));
  }
  sqlite3_busy_timeout(db, 15000);
  return handle;
}

// Copies every page of `from` into `to` in one step: the copy is one state of
// the source (SQLite's online backup reads in a single read transaction, so
// the service's writers go on meanwhile) and it replaces `to` in one write
// transaction, or not at all.
void copy_pages(sqlite3* from, sqlite3* to) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (!backup) throw BackupError(std::string("تعذر بدء النسخ: ") + sqlite3_errmsg(to));
  int status = SQLITE_OK;
  for (int attempt = 0; attempt < 50; ++attempt) {
    status = sqlite3_backup_step(backup, -1);
    if (status != SQLITE_BUSY && status != SQLITE_LOCKED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  sqlite3_backup_finish(backup);
  if (status != SQLITE_DONE) {
    throw BackupError(std::string("تعذر إتمام النسخ: ") + sqlite3_errstr(status));
  }
}

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  int status = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  if (status != SQLITE_OK) throw BackupError("تعذر تنفيذ الأمر على النسخة: " + message);
}

// "2026-12-16T06:58:00.123Z" <-> "20261216T065800123Z", the time in a file name.
std::string stamp_of(const std::string& iso) {
  std::string stamp;
  for (char c : iso) {
    if (c != '-' && c != ':' && c != '.') stamp += c;
  }
  return stamp;
}

std::string iso_of(const std::string& stamp) {
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + "T" +
         stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + "." +
         stamp.substr(15, 3) + "Z";
}

std::optional<BackupFile> backup_named(const fs::directory_entry& entry) {
  static const std::regex kName(
      R"(qimo-(daily|monthly|manual|before-restore)-(\d{8}T\d{9}Z)\.sqlite3)");
  std::smatch match;
  std::string name = utf8(entry.path().filename());
  if (!entry.is_regular_file() || !std::regex_match(name, match, kName)) return std::nullopt;
  BackupFile file;
  file.name = name;
  for (const auto& [kind, part] : kNamePart) {
    if (part == match[1].str()) file.kind = kind;
  }
  std::error_code error;
  file.size = entry.file_size(error);
  file.created_at = iso_of(match[2].str());
  return file;
}

void prune(const fs::path& dir) {
  std::map<std::string, std::size_t> seen;
  for (const BackupFile& file : list_backups(dir)) {
    if (++seen[file.kind] > kKept.at(file.kind)) {
      std::error_code ignored;
      fs::remove(dir / path_of(file.name), ignored);
    }
  }
}

std::vector<std::string> sound_file_problems(sqlite3* db) {
  std::vector<std::string> problems;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
    problems.push_back(sqlite3_errmsg(db));
    return problems;
  }
  int status;
  while ((status = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string line = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (line != "ok") problems.push_back(line);
  }
  if (status != SQLITE_DONE) problems.push_back(sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  return problems;
}

std::int64_t int_query(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  std::int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    value = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return value;
}

// Refuses, in Arabic, a file that is not a sound copy of this product's data
// that this version can read.
void check_restorable(const std::string& file) {
  std::error_code error;
  if (!fs::is_regular_file(path_of(file), error)) {
    throw BackupError("الملف غير موجود أو ليس ملفاً عادياً: " + file);
  }
  Handle db = open_file(file, SQLITE_OPEN_READONLY);
  if (!sound_file_problems(db.get()).empty()) {
    throw BackupError("الملف تالف أو غير مكتمل (فشل فحص سلامة قاعدة البيانات)؛ لم يتم تغيير شيء");
  }
  std::set<std::string> tables;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
  }
  sqlite3_finalize(stmt);
  for (const char* table : kOwnTables) {
    if (!tables.count(table)) {
      throw BackupError("الملف ليس قاعدة بيانات لنظام QIMO ERP (ينقصه جدول " + std::string(table) +
                        ")؛ لم يتم تغيير شيء");
    }
  }
  std::int64_t version = int_query(db.get(), "PRAGMA user_version");
  if (version < 1) {
    throw BackupError(
        "الملف ليس قاعدة بيانات لنظام QIMO ERP (لا يحمل إصدار المخطط)؛ لم يتم تغيير شيء");
  }
  if (version > static_cast<std::int64_t>(migrations().size())) {
    throw BackupError("النسخة من إصدار أحدث من هذا البرنامج؛ حدّث البرنامج أولاً. لم يتم تغيير شيء");
  }
}

}  // namespace

fs::path backup_dir_from_environment(const std::string& data_dir) {
  const char* dir = std::getenv("QIMO_BACKUP_DIR");
  if (dir && *dir) return path_of(dir);
  return path_of(data_dir) / "backups";
}

void configure_backups(BackupPlace place) {
  std::lock_guard lock(place_mutex);
  configured = std::move(place);
}

std::vector<BackupFile> list_backups(const fs::path& dir) {
  std::vector<BackupFile> files;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (auto file = backup_named(*it)) files.push_back(*file);
  }
  std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) {
    return a.created_at != b.created_at ? a.created_at > b.created_at : a.name > b.name;
  });
  return files;
}

BackupFile make_backup(const BackupPlace& place, const std::string& kind) {
  if (place.database_file.empty()) {
    throw BackupError("النسخ الاحتياطي لقاعدة بيانات الخادم من مهام خادم قاعدة البيانات");
  }
  std::lock_guard lock(copy_mutex);
  std::error_code error;
  fs::create_directories(place.dir, error);
  if (error) throw BackupError("تعذر إنشاء مجلد النسخ الاحتياطية: " + utf8(place.dir));
  std::string created_at = now_iso();
  std::string name = "qimo-" + kNamePart.at(kind) + "-" + stamp_of(created_at) + ".sqlite3";
  fs::path target = place.dir / path_of(name);
  fs::path partial = target;
  partial += ".part";
  {
    Handle from = open_file(place.database_file, SQLITE_OPEN_READWRITE);
    Handle to = open_file(utf8(partial), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
      copy_pages(from.get(), to.get());
      // One self-contained file: no write-ahead log beside it.
      exec(to.get(), "PRAGMA journal_mode=DELETE");
    } catch (...) {
      to.reset();
      fs::remove(partial, error);
      throw;
    }
  }
  fs::rename(partial, target, error);
  if (error) {
    fs::remove(partial, error);
    throw BackupError("تعذر حفظ النسخة الاحتياطية في " + utf8(place.dir));
  }
  prune(place.dir);
  return {name, kind, fs::file_size(target, error), created_at};
}

void ensure_daily_backup(const BackupPlace& place) {
  if (place.database_file.empty()) return;
  LocalDate today = today_local();
  std::string day_start = local_midnight_iso(today);
  std::string month_start = local_midnight_iso(first_of_month(today));
  bool have_day = false, have_month = false;
  for (const BackupFile& file : list_backups(place.dir)) {
    if (file.kind == "DAILY" && file.created_at >= day_start) have_day = true;
    if (file.kind == "MONTHLY" && file.created_at >= month_start) have_month = true;
  }
  if (!have_day) make_backup(place, "DAILY");
  if (!have_month) make_backup(place, "MONTHLY");
}

void start_daily_backups(BackupPlace place) {
  std::thread([place = std::move(place)] {
    for (;;) {
      try {
        ensure_daily_backup(place);
      } catch (const std::exception& error) {
        std::cerr << "QIMO backend: the daily backup failed: " << error.what() << std::endl;
      }
      std::this_thread::sleep_for(std::chrono::hours(1));
    }
  }).detach();
}

std::string restore_backup(const BackupPlace& place, const std::string& file) {
  if (place.database_file.empty()) {
    throw BackupError(
        "الاستعادة لقاعدة بيانات الخادم تتم على الخادم نفسه (pg_restore)؛ راجع دليل التشغيل");
  }
  check_restorable(file);
  std::string kept;
  std::error_code error;
  if (fs::exists(path_of(place.database_file), error)) {
    kept = make_backup(place, "BEFORE_RESTORE").name;
  }
  std::lock_guard lock(copy_mutex);
  Handle from = open_file(file, SQLITE_OPEN_READONLY);
  Handle to = open_file(place.database_file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  copy_pages(from.get(), to.get());
  return kept;
}

void register_backups(Api& api) {
  api.get("/api/v1/backups", access::kAdmin, [](Call& call) {
    std::optional<BackupPlace> place;
    {
      std::lock_guard lock(place_mutex);
      place = configured;
    }
    if (call.db().shared() || !place || place->database_file.empty()) {
      return Reply{200,
                   {{"engine", "postgres"},
                    {"serverManaged", true},
                    {"items", json::array()},
                    {"lastBackup", nullptr}}};
    }
    json items = json::array();
    for (const BackupFile& file : list_backups(place->dir)) {
      items.push_back({{"name", file.name},
                       {"kind", file.kind},
                       {"sizeBytes", file.size},
                       {"createdAt", file.created_at}});
    }
    json last = items.empty() ? json(nullptr) : items.front();
    return Reply{200,
                 {{"engine", "sqlite"},
                  {"serverManaged", false},
                  {"directory", utf8(place->dir)},
                  {"kept", {{"daily", kKept.at("DAILY")}, {"monthly", kKept.at("MONTHLY")}}},
                  {"lastBackup", std::move(last)},
                  {"items", std::move(items)}}};
  });

  api.post("/api/v1/backups", access::kAdmin, [](Call& call) {
    std::optional<BackupPlace> place;
    {
      std::lock_guard lock(place_mutex);
      place = configured;
    }
    if (call.db().shared() || !place || place->database_file.empty()) {
      refuse(409,
             "النسخ الاحتياطي لقاعدة بيانات الخادم من مهام خادم قاعدة البيانات (pg_dump)، وليس "
             "من هذا البرنامج");
    }
    try {
      BackupFile file = make_backup(*place, "MANUAL");
      return Reply{201,
                   {{"name", file.name},
                    {"kind", file.kind},
                    {"sizeBytes", file.size},
                    {"createdAt", file.created_at}}};
    } catch (const BackupError& error) {
      refuse(500, error.what());
    }
  });
}

}  // namespace qimo
