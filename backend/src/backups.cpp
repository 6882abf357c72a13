/*
 * Copies, lists, prunes and restores the SQLite database file, and offers these actions as admin
 * endpoints and an hourly background check. A copy is written under a .part name and renamed when
 * whole; its final name carries its kind and time, and the listing reads both back from there, so
 * no separate index exists. A restore first brings a scratch copy through the integrity, version
 * and schema checks and the migrations, then saves the live data as a BEFORE_RESTORE copy, and
 * only then writes over the live file. configure_backups has to come first, because an empty
 * database_file is taken to mean a database managed on a server. copy_mutex lets one copy or
 * restore run at a time, while setup_mutex guards just the shared setup.
 */
#include "backups.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "changes.h"
#include "clock.h"
#include "migrations.h"

namespace qimo {

namespace fs = std::filesystem;
using platform::path_from_utf8;
using platform::utf8_of;

namespace {

// How many copies of each kind are kept; the oldest go first.
const std::map<std::string, std::size_t> kKept = {
    {"DAILY", 14}, {"MONTHLY", 12}, {"MANUAL", 14}, {"BEFORE_RESTORE", 10}};

// The word for each kind in a file name. A new kind needs an entry here, one in kKept and its word
// in the pattern of backup_named: the at() lookups throw for a missing key, and a word the pattern
// lacks is never listed.
const std::map<std::string, std::string> kNamePart = {{"DAILY", "daily"},
                                                      {"MONTHLY", "monthly"},
                                                      {"MANUAL", "manual"},
                                                      {"BEFORE_RESTORE", "before-restore"}};

// The word the owner types to confirm a restore from the backups tab.
const char* const kRestoreWord = "استرجاع";
// The folder chosen on the backups tab, in shop_settings.
const char* const kFolderSetting = "backupDirectory";

// Ends the messages of a restore that stops before the live file is written. It opens with an
// Arabic semicolon, so it joins straight onto a sentence.
const char* const kUnchanged = "؛ لم يتم تغيير شيء";
const char* const kDamaged =
    "الملف تالف أو غير مكتمل أو ليس قاعدة بيانات (فشل فحص السلامة)؛ لم يتم تغيير شيء";
const char* const kOnServer =
    "النسخ الاحتياطي والاستعادة لقاعدة بيانات الخادم من مهام خادم قاعدة البيانات (pg_dump و "
    "pg_restore)، وليست من هذا البرنامج";

std::mutex setup_mutex;
BackupSetup configured;

// One backup or restore at a time.
std::mutex copy_mutex;

// Hands out a copy, so a long backup works from one consistent setup without holding setup_mutex,
// even if configure_backups replaces it meanwhile.
BackupSetup current_setup() {
  std::lock_guard lock(setup_mutex);
  return configured;
}

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// Opens without SQLITE_OPEN_CREATE in the flags fail on a missing file instead of making an empty
// database.
Handle open_file(const fs::path& file, int flags) {
  sqlite3* db = nullptr;
  int status = sqlite3_open_v2(utf8_of(file).c_str(), &db, flags, nullptr);
  // SQLite usually gives a connection even when opening fails, and it must still be closed. The
  // handle therefore takes it before the status is looked at, and the message is built while it is
  // still open.
  Handle handle(db, sqlite3_close);
  if (status != SQLITE_OK) {
    throw BackupError("تعذر فتح الملف " + utf8_of(file) + ": " + (db ? sqlite3_errmsg(db) : "?"));
  }
  // Lets statements on this connection wait up to 15 seconds for another connection's lock before
  // they fail as busy.
  sqlite3_busy_timeout(db, 15000);
  return handle;
}

// Copies every page of `from` into `to` in one step: the copy is one state of
// the source (SQLite's online backup reads in a single read transaction, so
// the service's writers go on meanwhile) and it replaces `to` in one write
// transaction, or not at all.
void copy_pages(sqlite3* from, sqlite3* to) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  // SQLite reports a failed backup start on the destination connection, hence the message from
  // `to`.
  if (!backup) throw BackupError(std::string("تعذر بدء النسخ: ") + sqlite3_errmsg(to));
  int status = SQLITE_OK;
  for (int attempt = 0; attempt < 50; ++attempt) {
    // A page count of -1 asks for all the remaining pages, so success is SQLITE_DONE and not
    // SQLITE_OK. Only a busy or locked database is tried again, with at most 50 pauses of 100 ms,
    // 5 seconds in all besides the time SQLite itself waits.
    status = sqlite3_backup_step(backup, -1);
    if (status != SQLITE_BUSY && status != SQLITE_LOCKED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Comes before the status check so the backup object is released on failure too. The message
  // below uses the saved status, which this call does not change.
  sqlite3_backup_finish(backup);
  if (status != SQLITE_DONE) {
    throw BackupError(std::string("تعذر إتمام النسخ: ") + sqlite3_errstr(status));
  }
}

void copy_file_pages(const fs::path& from, const fs::path& to, int from_flags) {
  Handle source = open_file(from, from_flags);
  Handle target = open_file(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  copy_pages(source.get(), target.get());
}

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  int status = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  // The text belongs to SQLite, so it is copied before being freed; freeing a null pointer does
  // nothing.
  std::string message = error ? error : "";
  sqlite3_free(error);
  if (status != SQLITE_OK) throw BackupError("تعذر تنفيذ الأمر على النسخة: " + message);
}

// An empty file only this user may read, for SQLite to fill.
void create_private(const fs::path& file) {
  // SQLite takes a zero-length file for an empty database, so the later open accepts it. A
  // platform error becomes a BackupError, which the endpoints turn into an answer.
  try {
    platform::write_private_file(file, "");
  } catch (const std::exception&) {
    throw BackupError("تعذر إنشاء الملف " + utf8_of(file));
  }
}

// "2026-12-16T06:58:00.123Z" <-> "20261216T065800123Z", the time in a file name.
std::string stamp_of(const std::string& iso) {
  std::string stamp;
  for (char c : iso) {
    if (c != '-' && c != ':' && c != '.') stamp += c;
  }
  return stamp;
}

// Cuts at fixed places, so the stamp must have the 19 characters the pattern in backup_named
// demands: in "20261216T065800123Z" the hour starts at 9, the minutes at 11, the seconds at 13 and
// the milliseconds at 15.
std::string iso_of(const std::string& stamp) {
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + "T" +
         stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + "." +
         stamp.substr(15, 3) + "Z";
}

std::optional<BackupFile> backup_named(const fs::directory_entry& entry) {
  static const std::regex kName(
      R"(qimo-(daily|monthly|manual|before-restore)-(\d{8}T\d{9}Z)\.sqlite3)");
  std::smatch match;
  std::string name = utf8_of(entry.path().filename());
  std::error_code error;
  // A link may lead anywhere: only the folder's own files are copies.
  if (entry.is_symlink(error) || !entry.is_regular_file(error)) return std::nullopt;
  // The whole name must match, so a ".sqlite3.part" file from an interrupted copy is neither
  // listed nor counted when pruning.
  if (!std::regex_match(name, match, kName)) return std::nullopt;
  BackupFile file;
  file.name = name;
  for (const auto& [kind, part] : kNamePart) {
    if (part == match[1].str()) file.kind = kind;
  }
  file.size = entry.file_size(error);
  file.created_at = iso_of(match[2].str());
  return file;
}

// Keeps the newest copies of each kind; `spare` (the copy being restored) is
// never removed, whatever its age.
void prune(const fs::path& dir, const fs::path& spare) {
  std::map<std::string, std::size_t> seen;
  // The list comes newest first, so counting up per kind leaves the oldest over the limit: with 14
  // DAILY copies kept, the fifteenth met is removed.
  for (const BackupFile& file : list_backups(dir)) {
    fs::path path = dir / path_from_utf8(file.name);
    std::error_code error;
    // Compares the files themselves, not the spelling of their paths. The spare is skipped before
    // counting and takes no place, so ten other BEFORE_RESTORE copies can stay beside it.
    if (!spare.empty() && fs::equivalent(path, spare, error)) continue;
    // A copy that cannot be deleted raises no error here; it is met again at the next pruning.
    if (++seen[file.kind] > kKept.at(file.kind)) fs::remove(path, error);
  }
}

std::optional<fs::path> installation_dir() {
  auto dir = platform::env("QIMO_BACKUP_DIR");
  // A variable set to nothing counts as not set, so the folder chosen on the tab still applies.
  if (dir && !dir->empty()) return path_from_utf8(*dir);
  return std::nullopt;
}

std::optional<std::string> chosen_dir(Db& db) {
  try {
    return db.scalar_text("SELECT value FROM shop_settings WHERE key = ?",
                          std::string(kFolderSetting));
  } catch (const DbError&) {
    return std::nullopt;  // a database older than the settings table
  }
}

// Creates the folder when missing and keeps it to this user. A drive without
// owner permissions (a FAT USB disk) stays as it is.
void prepare_folder(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  // Tested before the general failure below, which would otherwise hide the real reason: a file
  // already has the folder's name.
  if (fs::exists(dir) && !fs::is_directory(dir)) {
    throw BackupError("المسار " + utf8_of(dir) + " ملف وليس مجلداً");
  }
  if (error || !fs::is_directory(dir)) {
    throw BackupError("تعذر إنشاء مجلد النسخ الاحتياطية " + utf8_of(dir));
  }
  try {
    platform::restrict_folder_to_owner(dir);
  } catch (const std::exception&) {
  }
}

// Refuses, in Arabic, a folder the copies could not be written to.
void check_folder(const fs::path& dir) {
  // A relative path would depend on the directory the process was started in, and could lead to
  // another folder after the next start.
  if (!dir.is_absolute()) {
    throw BackupError("اكتب المسار الكامل للمجلد (من القرص أو من الجذر /)");
  }
  prepare_folder(dir);
  // Writes a real file, since that shows more than permission bits do, for example on a disk
  // mounted read-only. The name does not fit the pattern of a copy, so a probe left behind is
  // never listed.
  fs::path probe = dir / ".qimo-write-check";
  try {
    platform::write_private_file(probe, "ok\n");
  } catch (const std::exception&) {
    throw BackupError("لا يمكن الكتابة في المجلد " + utf8_of(dir) +
                      "؛ اختر مجلداً يملك البرنامج صلاحية الكتابة فيه");
  }
  std::error_code error;
  fs::remove(probe, error);
}

// The copy itself; copy_mutex is held.
BackupFile copy_database(const fs::path& database, const fs::path& dir, const std::string& kind,
                         const fs::path& spare = {}) {
  prepare_folder(dir);
  // Read once, so the time in the file name and the time in the returned record are the same.
  std::string created_at = now_iso();
  std::string name = "qimo-" + kNamePart.at(kind) + "-" + stamp_of(created_at) + ".sqlite3";
  fs::path target = dir / path_from_utf8(name);
  // The copy grows under a name the listing ignores, so a process that dies halfway leaves no
  // partial copy that looks finished.
  fs::path partial = target;
  partial += ".part";
  std::error_code error;
  create_private(partial);
  try {
    Handle from = open_file(database, SQLITE_OPEN_READWRITE);
    Handle to = open_file(partial, SQLITE_OPEN_READWRITE);
    copy_pages(from.get(), to.get());
    // One self-contained file: no write-ahead log beside it.
    exec(to.get(), "PRAGMA journal_mode=DELETE");
  } catch (...) {
    // Both connections were closed when the try block was left, so the file can also be deleted on
    // Windows, where an open file may not be.
    fs::remove(partial, error);
    throw;
  }
  // Runs after the connections are closed. Both names are in one folder, so this is a rename
  // within a file system and moves no data.
  fs::rename(partial, target, error);
  if (error) {
    fs::remove(partial, error);
    throw BackupError("تعذر حفظ النسخة الاحتياطية في " + utf8_of(dir));
  }
  // Old copies go only once the new one has its final name, so a failed copy costs none of them.
  prune(dir, spare);
  return {name, kind, fs::file_size(target, error), created_at};
}

// A file beside the database, removed with its journals when the object goes.
class ScratchFile {
 public:
  // Clears what an interrupted restore may have left. An old journal beside a new file of the same
  // name could be taken by SQLite as belonging to it.
  explicit ScratchFile(fs::path path) : path_(std::move(path)) { remove(); }
  ~ScratchFile() { remove(); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const fs::path& path() const { return path_; }

 private:
  void remove() {
    // The empty suffix is the file itself; the others are the names SQLite gives its companion
    // files. Missing ones are no error.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      std::error_code error;
      fs::remove(fs::path(path_) += suffix, error);
    }
  }
  fs::path path_;
};

// Holds the data folder alone for a restore, then gives back the hold this
// process had before.
class AloneHold {
 public:
  // The former hold is noted before hold_alone changes it, and the destructor goes by that note. A
  // null lock makes the whole object do nothing.
  explicit AloneHold(platform::FolderLock* lock)
      : lock_(lock), was_shared_(lock && lock->shared()) {
    if (lock_ && !lock_->hold_alone()) {
      throw BackupError(
          "البرنامج يعمل الآن على هذه البيانات من نافذة أو خدمة أخرى؛ أغلقها ثم أعد المحاولة" +
          std::string(kUnchanged));
    }
  }
  ~AloneHold() {
    if (!lock_) return;
    if (was_shared_) {
      lock_->hold_shared();
    } else {
      lock_->release();
    }
  }
  AloneHold(const AloneHold&) = delete;
  AloneHold& operator=(const AloneHold&) = delete;

 private:
  platform::FolderLock* lock_;
  bool was_shared_;
};

std::int64_t int_query(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  // Stays -1 when the statement fails or gives no row. check_sound refuses versions below 1, so an
  // unreadable version is turned away like a missing one.
  std::int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    value = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return value;
}

bool passes_integrity_check(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
    return false;
  }
  bool sound = true;
  int status;
  // A sound file gives the single row "ok", a damaged one gives rows describing the problems.
  // Reading on to SQLITE_DONE makes a read error partway count as a failure too.
  while ((status = sqlite3_step(stmt)) == SQLITE_ROW) {
    auto line = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!line || std::string(line) != "ok") sound = false;
  }
  sqlite3_finalize(stmt);
  return sound && status == SQLITE_DONE;
}

// A sound SQLite file naming a schema version this service knows; answers the
// version. The file is read with its triggers and views switched off.
std::int64_t check_sound(const fs::path& file) {
  Handle db = open_file(file, SQLITE_OPEN_READWRITE);
  // These settings belong to the connection, so they come before its first query. With the trusted
  // schema off, the file's own schema cannot call SQL functions that are not marked innocuous.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  if (!passes_integrity_check(db.get())) throw BackupError(kDamaged);
  std::int64_t version = int_query(db.get(), "PRAGMA user_version");
  // SQLite reports 0 for a database whose user_version was never set, which is how an unrelated
  // SQLite file usually ends here.
  if (version < 1) {
    throw BackupError("الملف ليس قاعدة بيانات لنظام QIMO ERP (لا يحمل إصدار المخطط)" +
                      std::string(kUnchanged));
  }
  // Versions count migrations: a service with 12 of them takes files of version 1 to 12 and
  // refuses 13, which it has no steps for.
  if (version > static_cast<std::int64_t>(migrations().size())) {
    throw BackupError("النسخة من إصدار أحدث من هذا البرنامج؛ حدّث البرنامج أولاً" +
                      std::string(kUnchanged));
  }
  return version;
}

// Every table, index, view and trigger: (type, name) -> its table and its SQL
// with blanks folded.
using Schema = std::map<std::pair<std::string, std::string>, std::string>;

Schema schema_of(Db& db) {
  Schema schema;
  auto stmt = db.query("SELECT type, name, tbl_name, sql FROM sqlite_master");
  while (stmt.step()) {
    std::string folded;
    for (char c : stmt.text(3)) {
      // A run of blanks becomes one space and leading ones vanish, so "CREATE TABLE  t (\n  id"
      // turns into "CREATE TABLE t ( id". Differences in layout alone therefore do not count as a
      // changed schema.
      bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      if (!blank) {
        folded += c;
      } else if (!folded.empty() && folded.back() != ' ') {
        folded += ' ';
      }
    }
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    // The table's name is part of the value because SQLite's automatic indexes have no SQL of
    // their own to compare.
    schema[{stmt.text(0), stmt.text(1)}] = stmt.text(2) + "\n" + folded;
  }
  return schema;
}

std::string kind_word(const std::string& type) {
  if (type == "table") return "الجدول";
  if (type == "view") return "العرض";
  if (type == "trigger") return "المُشغِّل";
  if (type == "index") return "الفهرس";
  return type;
}

// The file's schema must be exactly what this product's migrations make for
// the version it names: nothing added (a trigger, a view, a table of another
// program) and nothing missing or altered.
Schema schema_at(std::int64_t version) {
  // Runs the real migrations on an empty in-memory database, so the expected schema follows them
  // and needs no list kept by hand.
  Db reference(":memory:");
  migrate_to(reference, version);
  return schema_of(reference);
}

void check_schema(Db& file, std::int64_t version) {
  Schema expected = schema_at(version);
  Schema found = schema_of(file);
  auto mismatch = [&](const std::pair<std::string, std::string>& key, const char* how) {
    return BackupError("مخطط الملف لا يطابق الإصدار " + std::to_string(version) + " الذي يذكره (" +
                       kind_word(key.first) + " «" + key.second + "» " + how + ")" + kUnchanged);
  };
  // Extra objects are looked for first; the second loop then finds the missing and the altered
  // ones.
  for (const auto& [key, sql] : found) {
    if (expected.count(key)) continue;
    // Tells two cases apart for the message. A file that names version 3 but holds a table first
    // made by migration 5 has a wrong version; an object the newest schema lacks as well is called
    // foreign. Both throw, so this costly rebuild happens at most once.
    if (schema_at(static_cast<std::int64_t>(migrations().size())).count(key)) {
      throw mismatch(key, "زائد");
    }
    throw BackupError("الملف يحتوي على " + kind_word(key.first) + " «" + key.second +
                      "» الذي لا ينشئه هذا البرنامج" + kUnchanged);
  }
  for (const auto& [key, sql] : expected) {
    auto it = found.find(key);
    if (it == found.end()) throw mismatch(key, "ناقص");
    if (it->second != sql) throw mismatch(key, "مختلف");
  }
}

void save_folder_choice(Db& db, const std::optional<std::string>& folder,
                        const std::string& user_id) {
  // Deleting first leaves one row for the key, or none when no folder is given. The two statements
  // belong together, which is why prepare_scratch calls this inside a transaction.
  db.run("DELETE FROM shop_settings WHERE key = ?", std::string(kFolderSetting));
  if (!folder) return;
  db.run("INSERT INTO shop_settings (key, value, updated_by, updated_at) VALUES (?, ?, ?, ?)",
         std::string(kFolderSetting), *folder, user_id, now_iso());
}

// Checks the scratch copy and brings it to the current schema; its sessions
// end, and it keeps the folder chosen for the copies (a setting of this
// installation, not of the data restored).
void prepare_scratch(const fs::path& scratch, const std::optional<std::string>& folder) {
  // The order matters: integrity is proved before the schema is read, and the schema is compared
  // before migrate changes it, since it must match the version the file itself names.
  std::int64_t version = check_sound(scratch);
  try {
    Db db(utf8_of(scratch));
    check_schema(db, version);
    migrate(db);
    Transaction tx(db);
    // A copy carries the sessions of its own time; without this, tokens closed since then would
    // work again after the restore.
    db.run("DELETE FROM sessions");
    // Written after migrate, so the settings table exists even when the copy is older than it. The
    // user id is empty because this row is carried over and not chosen by anyone now.
    save_folder_choice(db, folder, "");
    tx.commit();
  } catch (const DbError& error) {
    throw BackupError(std::string("تعذر تحديث النسخة إلى المخطط الحالي: ") + error.what() +
                      kUnchanged);
  }
}

json file_json(const BackupFile& file) {
  return {{"name", file.name},
          {"kind", file.kind},
          {"sizeBytes", file.size},
          {"createdAt", file.created_at}};
}

// True when the request's database is shared or when no database file was configured. The listing
// then answers with an empty list, and the changing endpoints refuse with 409.
bool on_server(Call& call) {
  return call.db().shared() || current_setup().database_file.empty();
}

}  // namespace

void configure_backups(BackupSetup setup) {
  std::lock_guard lock(setup_mutex);
  configured = std::move(setup);
}

// The installation's folder wins over the one chosen on the tab, and that wins over "backups" in
// the data folder. An empty choice counts as none.
fs::path backup_dir(Db& db) {
  if (auto fixed = installation_dir()) return *fixed;
  if (auto chosen = chosen_dir(db); chosen && !chosen->empty()) return path_from_utf8(*chosen);
  return path_from_utf8(current_setup().data_dir) / "backups";
}

std::vector<BackupFile> list_backups(const fs::path& dir) {
  std::vector<BackupFile> files;
  std::error_code error;
  // A folder that is missing or cannot be read gives an empty list, not an exception, so a new
  // installation can be listed before its first copy.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (auto file = backup_named(*it)) files.push_back(*file);
  }
  // The times are fixed-width text, so comparing them as text orders them by time. Newest first is
  // relied on by prune and by the lastBackup answer; the name settles equal times.
  std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) {
    return a.created_at != b.created_at ? a.created_at > b.created_at : a.name > b.name;
  });
  return files;
}

BackupFile make_backup(const fs::path& dir, const std::string& kind) {
  BackupSetup setup = current_setup();
  if (setup.database_file.empty()) throw BackupError(kOnServer);
  // copy_mutex is not recursive, so restore_backup, which already holds it, calls copy_database
  // directly; going through here would block it forever.
  std::lock_guard lock(copy_mutex);
  return copy_database(path_from_utf8(setup.database_file), dir, kind);
}

void ensure_daily_backup() {
  BackupSetup setup = current_setup();
  if (setup.database_file.empty()) return;
  fs::path dir;
  {
    // Opened only to find the folder and closed again before any copying starts.
    Db db(setup.database_file);
    dir = backup_dir(db);
  }
  std::string now = now_iso();
  LocalDate today = today_local();
  // File times are in UTC but the day is the local one. At UTC+3, 16 December starts at 21:00 UTC
  // on the 15th, so a DAILY copy stamped 20261215T213000000Z already counts for the 16th.
  std::string day_start = local_midnight_iso(today);
  std::string month_start = local_midnight_iso(first_of_month(today));
  bool have_day = false, have_month = false;
  for (const BackupFile& file : list_backups(dir)) {
    // A copy named after a time still to come says nothing about today.
    if (file.created_at > now) continue;
    if (file.kind == "DAILY" && file.created_at >= day_start) have_day = true;
    if (file.kind == "MONTHLY" && file.created_at >= month_start) have_month = true;
  }
  // The kinds are judged separately, so the first run in a month makes two copies. If the daily
  // one throws, the monthly one waits for the next round.
  if (!have_day) make_backup(dir, "DAILY");
  if (!have_month) make_backup(dir, "MONTHLY");
}

void start_daily_backups() {
  std::thread([] {
    for (;;) {
      // An exception leaving a thread's function would end the whole process, so a failure is
      // logged and the next round tries again. Rounds are hourly but copy only what is missing, so
      // a day begun with the machine off still gets its copy.
      try {
        ensure_daily_backup();
      } catch (const std::exception& error) {
        std::cerr << "QIMO backend: the daily backup failed: " << error.what() << std::endl;
      }
      std::this_thread::sleep_for(std::chrono::hours(1));
    }
  }).detach();
}

// Answers the name of the copy made of the replaced data, or an empty string when there was no
// live database to save.
std::string restore_backup(const fs::path& file, const std::string& user_id) {
  BackupSetup setup = current_setup();
  if (setup.database_file.empty()) throw BackupError(kOnServer);
  std::lock_guard lock(copy_mutex);
  // Declared after the mutex lock, so the folder hold is given back before another copy or restore
  // can start.
  AloneHold alone(setup.folder_lock);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    throw BackupError("الملف غير موجود أو ليس ملفاً عادياً: " + utf8_of(file) + kUnchanged);
  }
  const fs::path live = path_from_utf8(setup.database_file);
  const bool replacing = fs::exists(live, error);
  fs::path dir = path_from_utf8(setup.data_dir) / "backups";
  std::optional<std::string> folder;
  // The folder and its setting are read now, because the live database that holds them is about to
  // be overwritten. Without a live database the default folder stands and no choice is carried
  // over.
  if (replacing) {
    Db db(setup.database_file);
    dir = backup_dir(db);
    folder = chosen_dir(db);
  }

  ScratchFile scratch(fs::path(live) += ".restoring");
  create_private(scratch.path());
  try {
    copy_file_pages(file, scratch.path(), SQLITE_OPEN_READONLY);
  } catch (const BackupError&) {
    throw BackupError(kDamaged);  // SQLite could not read it through
  }
  prepare_scratch(scratch.path(), folder);

  std::string kept;
  // Made only after the scratch copy has passed, so a refused file uses up none of the
  // BEFORE_RESTORE places. `file` goes along as the spare, so pruning cannot delete the copy being
  // restored.
  if (replacing) kept = copy_database(live, dir, "BEFORE_RESTORE", file).name;
  // Writes the pages through SQLite instead of renaming the scratch file over the live one, which
  // could leave the old database's journals beside a different file.
  copy_file_pages(scratch.path(), live, SQLITE_OPEN_READWRITE);

  Db db(setup.database_file);
  Transaction tx(db);
  std::string name = utf8_of(file.filename());
  // Recorded after the overwrite and in the restored database; an entry written earlier would
  // vanish with the old data.
  record_audit(db, "RESTORE", "backups", name, user_id, {{"file", name}, {"kept", kept}});
  tx.commit();
  return kept;
}

void register_backups(Api& api) {
  api.get("/api/v1/backups", access::kAdmin, [](Call& call) {
    if (on_server(call)) {
      return Reply{200,
                   {{"engine", "postgres"},
                    {"serverManaged", true},
                    {"items", json::array()},
                    {"lastBackup", nullptr}}};
    }
    fs::path dir = backup_dir(call.db());
    json items = json::array();
    for (const BackupFile& file : list_backups(dir)) items.push_back(file_json(file));
    // The newest copy of whatever kind, taken before `items` is moved into the answer.
    json last = items.empty() ? json(nullptr) : items.front();
    return Reply{200,
                 {{"engine", "sqlite"},
                  {"serverManaged", false},
                  {"directory", utf8_of(dir)},
                  {"directoryFixed", installation_dir().has_value()},
                  {"restoreWord", kRestoreWord},
                  {"kept", {{"daily", kKept.at("DAILY")}, {"monthly", kKept.at("MONTHLY")}}},
                  {"lastBackup", std::move(last)},
                  {"items", std::move(items)}}};
  });

  api.post("/api/v1/backups", access::kAdmin, [](Call& call) {
    if (on_server(call)) refuse(409, kOnServer);
    try {
      return Reply{201, file_json(make_backup(backup_dir(call.db()), "MANUAL"))};
    } catch (const BackupError& error) {
      refuse(500, error.what());
    }
  });

  // The folder for the copies; empty goes back to the data folder's "backups".
  api.put("/api/v1/backups/directory", access::kAdmin, [](Call& call) {
    if (on_server(call)) refuse(409, kOnServer);
    if (installation_dir()) {
      refuse(409, "مجلد النسخ الاحتياطية محدد من إعدادات التثبيت ولا يمكن تغييره من هنا");
    }
    std::optional<std::string> chosen =
        field::nullable_text(call.body(), "directory", "مجلد النسخ الاحتياطية");
    Db& db = call.db();
    std::string before = utf8_of(backup_dir(db));
    // With no folder given there is nothing to check, and saving just removes the stored choice.
    // Otherwise the check comes before saving, so a folder that fails it is never stored.
    if (chosen) {
      try {
        check_folder(path_from_utf8(*chosen));
      } catch (const BackupError& error) {
        refuse(400, error.what());
      }
    }
    save_folder_choice(db, chosen, call.user().id);
    std::string after = utf8_of(backup_dir(db));
    // Compares the folders in effect, not the stored values, so picking the one already in use
    // leaves no audit entry.
    if (after != before) {
      record_audit(db, "BACKUP_DIRECTORY_CHANGED", "backups", "directory", call.user().id,
                   {{"from", before}, {"to", after}});
    }
    return Reply{200, {{"directory", after}, {"directoryFixed", false}}};
  });

  // Runs alone: other requests wait it out, and every session ends with it.
  api.post_alone("/api/v1/backups/restore", access::kAdmin, [](Call& call) {
    if (on_server(call)) refuse(409, kOnServer);
    const json& body = call.body();
    // A missing confirmation is an empty optional, which never equals the word, so it is refused
    // as well.
    if (field::nullable_text(body, "confirmation", "التأكيد") != kRestoreWord) {
      refuse(400, std::string("للتأكيد اكتب كلمة «") + kRestoreWord + "» كما هي");
    }
    std::string name = field::text_or(body, "name", "");
    fs::path dir = backup_dir(call.db());
    std::vector<BackupFile> files = list_backups(dir);
    // Only a copy from the list, by its name: never a path from the client.
    bool listed = std::any_of(files.begin(), files.end(),
                              [&](const BackupFile& file) { return file.name == name; });
    if (!listed) refuse(404, "النسخة المطلوبة ليست بين النسخ المحفوظة في مجلد النسخ الاحتياطية");
    try {
      // The sessions are gone once this returns, the calling admin's included, which is what
      // signedOut tells the client.
      std::string kept = restore_backup(dir / path_from_utf8(name), call.user().id);
      return Reply{200,
                   {{"restored", name},
                    {"kept", kept.empty() ? json(nullptr) : json(kept)},
                    {"signedOut", true}}};
    } catch (const BackupError& error) {
      refuse(409, error.what());
    }
  });
}

}  // namespace qimo
