// The reference backend service: settings from the environment, the database
// under the data folder, every endpoint, and the web client at "/".
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "api.h"
#include "auth.h"
#include "endpoints.h"
#include "http_server.h"
#include "migrations.h"
#include "seed.h"
#include "web.h"

namespace {

namespace fs = std::filesystem;
using namespace qimo;

const char* kPasswordFile = "admin-password.txt";

// Writes the generated password where only this user can read it.
void save_password_file(const fs::path& file, const std::string& password) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + file.string());
  ::fchmod(fd, 0600);
  std::string line = password + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + file.string());
}

std::string read_password_file(const fs::path& file) {
  std::ifstream in(file);
  std::string password;
  std::getline(in, password);
  return password;
}

int run() {
  Settings settings = settings_from_environment();
  fs::path data_dir = settings.data_dir;
  fs::create_directories(data_dir);
  fs::permissions(data_dir, fs::perms::owner_all, fs::perm_options::replace);

  set_session_idle_limit(std::chrono::milliseconds(
      static_cast<std::int64_t>(settings.session_idle_hours * 3600 * 1000)));
  const std::string database = (data_dir / "qimo.sqlite3").string();
  Db db(database);
  migrate(db);
  std::string generated = seed_database(db, settings);
  fs::path password_file = data_dir / kPasswordFile;
  if (!generated.empty()) {
    save_password_file(password_file, generated);
    std::cout << "QIMO backend: created the user admin with the password " << generated
              << " (also in " << password_file.string() << ")" << std::endl;
  }
  if (settings.demo_data) {
    std::string staff_password = settings.admin_password.value_or(generated);
    if (staff_password.empty() && fs::exists(password_file)) {
      staff_password = read_password_file(password_file);
    }
    seed_demo_workshop(db, staff_password);
  }

  GuardedServer server;
  int port = settings.port;
  if (port == 0) {
    port = server.bind_to_any_port(settings.host);
    if (port < 0) throw std::runtime_error("cannot listen on " + settings.host);
  } else if (!server.bind_to_port(settings.host, port)) {
    throw std::runtime_error("cannot listen on " + settings.host + ":" + std::to_string(port));
  }
  server.widen_backlog();
  settings.port = port;
  configure_http(server, settings);
  DbPool connections(database);
  Api api(server, connections);
  register_endpoints(api);
  serve_web_client(server, settings.web_dist);

  // SIGINT and SIGTERM stop the server cleanly; the database closes after it.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    server.stop();
  });
  stopper.detach();

  std::cout << "QIMO backend listening on http://" << settings.host << ":" << port << std::endl;
  server.listen_after_bind();
  return 0;
}

}  // namespace

int main() {
  // Blocked before any thread starts, so only the stopper thread receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Large answers (the order list) reuse heap memory instead of fresh mappings
  // that the kernel has to fault in on every request.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

  if (sodium_init() < 0) {
    std::cerr << "QIMO backend: libsodium failed to start" << std::endl;
    return 1;
  }
  try {
    return run();
  } catch (const std::exception& error) {
    std::cerr << "QIMO backend: " << error.what() << std::endl;
    return 1;
  }
}
