// What the service needs from the operating system, one file per system
// (posix.cpp, windows.cpp): stopping on request, the environment and paths in
// UTF-8, the default data folder and files only this user may read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qimo::platform {

// Called first in main, before any thread starts.
void prepare_process();

// Runs `stop` once when the service is asked to end (SIGINT or SIGTERM; on
// Windows Ctrl+C, Ctrl+Break, the console closing or the user signing out).
void on_stop_request(std::function<void()> stop);

// An environment variable as UTF-8 text.
std::optional<std::string> env(const char* name);

// The data folder when QIMO_DATA_DIR is not set, as UTF-8 text.
std::string default_data_dir();

// The built web client served at "/" when QIMO_WEB_DIST is not set: the
// checkout's src/web/dist, or on Windows the web folder the installer puts
// beside the executable.
std::string default_web_dist();

// Paths to and from UTF-8 text (the settings and SQLite speak UTF-8; Windows
// paths are UTF-16 underneath).
inline std::filesystem::path path_from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string utf8_of(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Keeps a folder to this user (owner-only permissions).
void restrict_folder_to_owner(const std::filesystem::path& folder);

// Writes `content` to `file` so that only this user can read it (mode 0600; on
// Windows an access list with this user alone, nothing inherited).
void write_private_file(const std::filesystem::path& file, const std::string& content);

// A lock file in the data folder. Every service serving the folder holds it
// shared; a restore holds it alone, so it never replaces a database another
// process has open. Released when the object goes or the process ends.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& file);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Each answers false, changing nothing, when another process's hold stands
  // in the way. A hold of this process's own turns into the one asked for.
  bool hold_shared();
  bool hold_alone();
  void release();
  bool shared() const { return state_ == State::kShared; }

 private:
  enum class State { kNone, kShared, kAlone };
  std::intptr_t handle_ = -1;  // a file descriptor, or a Windows handle
  State state_ = State::kNone;
};

// Why this build cannot keep its data in a PostgreSQL server, in Arabic, or
// nothing when it can.
std::optional<std::string> shop_database_unavailable_reason();

}  // namespace qimo::platform
