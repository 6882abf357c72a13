#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "platform/platform.h"

namespace qimo::platform {

namespace fs = std::filesystem;

namespace {
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

void prepare_process() {
  // Blocked before any thread starts, so only the stopper thread receives them.
  sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Answers up to a few MiB (the order list) reuse heap memory instead of
  // fresh mappings that the kernel has to fault in on every request; request
  // bodies of several MiB go straight to the system and back. A few arenas,
  // each keeping at most 8 MiB free at its top, so a burst of large requests
  // on many workers does not leave the service holding their memory.
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
  mallopt(M_ARENA_MAX, 4);
}

void on_stop_request(std::function<void()> stop) {
  std::thread([stop = std::move(stop)] {
    sigset_t set = stop_signals();
    int signal_number = 0;
    sigwait(&set, &signal_number);
    stop();
  }).detach();
}

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string default_data_dir() {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg + "/qimo-erp";
  if (auto home = env("HOME"); home && !home->empty()) return *home + "/.local/share/qimo-erp";
  return "qimo-erp-data";
}

std::string default_web_dist() {
  return "src/web/dist";
}

void restrict_folder_to_owner(const fs::path& folder) {
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

void write_private_file(const fs::path& file, const std::string& content) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + file.string());
  ::fchmod(fd, 0600);
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + file.string());
}

namespace {
// A lock over the whole file; F_SETLK turns this process's own lock into the
// asked kind at once, or fails and leaves it as it was.
bool set_lock(std::intptr_t fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(static_cast<int>(fd), F_SETLK, &lock) == 0;
}
}  // namespace

FolderLock::FolderLock(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  handle_ = fd;
}

FolderLock::~FolderLock() {
  ::close(static_cast<int>(handle_));
}

bool FolderLock::hold_shared() {
  if (!set_lock(handle_, F_RDLCK)) return false;
  state_ = State::kShared;
  return true;
}

bool FolderLock::hold_alone() {
  if (!set_lock(handle_, F_WRLCK)) return false;
  state_ = State::kAlone;
  return true;
}

void FolderLock::release() {
  set_lock(handle_, F_UNLCK);
  state_ = State::kNone;
}

std::optional<std::string> shop_database_unavailable_reason() {
  return std::nullopt;
}

}  // namespace qimo::platform
