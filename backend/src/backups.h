// Backups of the embedded SQLite database: a consistent copy made with
// SQLite's online backup while the service goes on writing, at the first
// start of each day and on demand, kept 14 days and 12 months; and restoring
// one (from the backups tab, or `qimo-backend --restore FILE`), which checks
// and brings up to date a scratch copy before it replaces the database. A
// shop on a PostgreSQL server backs up on the server instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api.h"
#include "platform/platform.h"

namespace qimo {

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

struct BackupSetup {
  std::string database_file;  // empty on a database server
  std::string data_dir;
  // The data folder's lock, held shared by a running service (so a restore can
  // tell whether another process has the database open).
  platform::FolderLock* folder_lock = nullptr;
};

// Set once at start, before any backup or restore.
void configure_backups(BackupSetup setup);

// The folder the copies go to: the installation's (QIMO_BACKUP_DIR) when set,
// else the one chosen on the backups tab, else the data folder's "backups".
std::filesystem::path backup_dir(Db& db);

// Copies the database into `dir`; answers the new file.
BackupFile make_backup(const std::filesystem::path& dir, const std::string& kind);
// The copies in the folder, newest first (links are not copies).
std::vector<BackupFile> list_backups(const std::filesystem::path& dir);
// Makes the day's (and the month's) copy unless one was made already, then
// keeps only the newest 14 daily and 12 monthly copies.
void ensure_daily_backup();
// Runs ensure_daily_backup now and then once an hour, for a service left
// running across midnight.
void start_daily_backups();

// Replaces the database with the copy in `file`, alone: refused while another
// process has the database open. A scratch copy of the file is checked (a
// sound SQLite file whose schema is exactly the one this product's migrations
// make for the version it names) and brought up to date first; only then is
// the current database kept as a copy and replaced, in one step. Every session
// ends, and the restore is audited in the restored data (by `user_id`, empty
// from the command line). Throws BackupError, having changed nothing, when the
// file is refused. Answers the name of the copy kept of the replaced database
// ("" when there was none).
std::string restore_backup(const std::filesystem::path& file, const std::string& user_id);

// GET/POST /api/v1/backups, PUT /api/v1/backups/directory and
// POST /api/v1/backups/restore, all ADMIN only.
void register_backups(Api& api);

}  // namespace qimo
