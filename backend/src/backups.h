// Backups of the embedded SQLite database: a consistent copy made with
// SQLite's online backup while the service goes on writing, at the first
// start of each day and on demand, kept 14 days and 12 months; and
// `qimo-backend --restore FILE`, which checks a copy before it replaces the
// database. A shop on a PostgreSQL server backs up on the server instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api.h"

namespace qimo {

struct BackupPlace {
  std::string database_file;  // empty on a database server
  std::filesystem::path dir;
};

struct BackupFile {
  std::string name;
  std::string kind;  // DAILY, MONTHLY, MANUAL or BEFORE_RESTORE
  std::uintmax_t size = 0;
  std::string created_at;  // ISO 8601 UTC
};

// A refusal worded for the user, in Arabic.
class BackupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// QIMO_BACKUP_DIR, or the data folder's "backups".
std::filesystem::path backup_dir_from_environment(const std::string& data_dir);

// Where this service keeps its copies; set once at start.
void configure_backups(BackupPlace place);

// Copies the database into the place's folder; answers the new file.
BackupFile make_backup(const BackupPlace& place, const std::string& kind);
// The copies in the folder, newest first.
std::vector<BackupFile> list_backups(const std::filesystem::path& dir);
// Makes the day's (and the month's) copy unless one was made already, then
// keeps only the newest 14 daily and 12 monthly copies.
void ensure_daily_backup(const BackupPlace& place);
// Runs ensure_daily_backup now and then once an hour, for a service left
// running across midnight.
void start_daily_backups(BackupPlace place);

// Checks `file` (a sound SQLite file holding this product's data, of a schema
// this service can read), keeps the current database as a copy, then replaces
// it. Throws BackupError and changes nothing when the file is refused.
// Answers the name of the copy kept of the replaced database ("" when there
// was none).
std::string restore_backup(const BackupPlace& place, const std::string& file);

void register_backups(Api& api);

}  // namespace qimo
