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
  // Large answers (the order list) reuse heap memory instead of fresh mappings
  // that the kernel has to fault in on every request.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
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

std::optional<std::string> shop_database_unavailable_reason() {
  return std::nullopt;
}

}  // namespace qimo::platform
