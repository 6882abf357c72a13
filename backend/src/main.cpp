// The reference backend service: settings from the environment, the database
// (the SQLite file in the data folder, or the shop's PostgreSQL server named by
// QIMO_DATABASE_URL), every endpoint, and the web client at "/".
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api.h"
#include "auth.h"
#include "backups.h"
#include "copy.h"
#include "endpoints.h"
#include "http_server.h"
#include "migrations.h"
#include "platform/platform.h"
#include "seed.h"
#include "shop_clock.h"
#include "web.h"

namespace {

namespace fs = std::filesystem;
using namespace qimo;

const char* kPasswordFile = "admin-password.txt";
// Held shared by each service on the data folder, alone by a restore.
const char* kLockFile = "qimo.lock";

// Writes the generated password where only this user can read it.
void save_password_file(const fs::path& file, const std::string& password) {
  platform::write_private_file(file, password + "\n");
}

std::string read_password_file(const fs::path& file) {
  std::ifstream in(file);
  std::string password;
  std::getline(in, password);
  return password;
}

// Migrates the schema and makes the first data, once: services starting
// together against one server wait for each other here.
void prepare_database(const std::string& location, const Settings& settings,
                      const fs::path& data_dir) {
  Db db(location);
  SetupLock lock(db);
  migrate(db);
  std::string generated = seed_database(db, settings);
  fs::path password_file = data_dir / kPasswordFile;
  if (!generated.empty()) {
    save_password_file(password_file, generated);
    std::cout << "QIMO backend: created the user admin with the password " << generated
              << " (also in " << platform::utf8_of(password_file) << ")" << std::endl;
  }
  if (settings.demo_data) {
    std::string staff_password = settings.admin_password.value_or(generated);
    if (staff_password.empty() && fs::exists(password_file)) {
      staff_password = read_password_file(password_file);
    }
    seed_demo_workshop(db, staff_password);
  }
}

// The shop's server may be down when this PC starts: the service listens
// anyway, answers 503 until the database is ready, and tries again every
// couple of seconds.
void prepare_when_reachable(const std::string& location, const Settings& settings,
                            const fs::path& data_dir, Api& api) {
  std::thread([=, &api] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      try {
        prepare_database(location, settings, data_dir);
        std::cout << "QIMO backend: the database server answers again" << std::endl;
        api.set_ready(true);
        return;
      } catch (const DbError& error) {
        if (error.kind() != DbError::Kind::kUnavailable) {
          std::cerr << "QIMO backend: " << error.what() << std::endl;
        }
      }
    }
  }).detach();
}

int run() {
  Settings settings = settings_from_environment();
  if (!settings.database_url.empty()) {
    if (auto reason = platform::shop_database_unavailable_reason()) {
      throw std::runtime_error(*reason);
    }
  }
  fs::path data_dir = platform::path_from_utf8(settings.data_dir);
  fs::create_directories(data_dir);
  platform::restrict_folder_to_owner(data_dir);

  // A restore replacing the data must not find this service using it.
  std::optional<platform::FolderLock> folder_lock;
  if (settings.database_url.empty()) {
    folder_lock.emplace(data_dir / kLockFile);
    if (!folder_lock->hold_shared()) {
      throw std::runtime_error("a restore is replacing the data in " + settings.data_dir +
                               "; start the service when it has ended");
    }
  }

  set_session_idle_limit(std::chrono::milliseconds(
      static_cast<std::int64_t>(settings.session_idle_hours * 3600 * 1000)));
  const std::string location = settings.database_url.empty()
                                   ? platform::utf8_of(data_dir / "qimo.sqlite3")
                                   : settings.database_url;
  bool ready = true;
  try {
    prepare_database(location, settings, data_dir);
  } catch (const DbError& error) {
    if (error.kind() != DbError::Kind::kUnavailable) throw;
    std::cerr << "QIMO backend: " << error.what() << "; trying again until it answers" << std::endl;
    ready = false;
  }

  // The shop's PC holds the only copy of an embedded database: keep the day's copy.
  if (settings.database_url.empty()) {
    configure_backups({location, settings.data_dir, &*folder_lock});
    start_daily_backups();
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
  DbPool connections(location);
  Api api(server, connections);
  register_endpoints(api);
  if (!ready) {
    api.set_ready(false);
    prepare_when_reachable(location, settings, data_dir, api);
  }
  serve_web_client(server, settings.web_dist);

  // Asked to end, the server stops cleanly; the database closes after it.
  platform::on_stop_request([&server] { server.stop(); });

  std::cout << "QIMO backend listening on http://" << settings.host << ":" << port << std::endl;
  server.listen_after_bind();
  return 0;
}

// `qimo-backend --copy-sqlite-data`: moves the data folder's SQLite database
// into the empty shop database named by QIMO_DATABASE_URL, then ends.
int copy_data() {
  Settings settings = settings_from_environment();
  if (settings.database_url.empty()) {
    throw std::runtime_error("set QIMO_DATABASE_URL to the shop's new, empty database");
  }
  if (auto reason = platform::shop_database_unavailable_reason()) {
    throw std::runtime_error(*reason);
  }
  fs::path source = platform::path_from_utf8(settings.data_dir) / "qimo.sqlite3";
  if (!fs::exists(source)) throw std::runtime_error("no database at " + platform::utf8_of(source));
  long long rows = copy_sqlite_to_server(platform::utf8_of(source), settings.database_url);
  std::cout << "QIMO backend: copied " << rows << " rows from " << platform::utf8_of(source)
            << " into the shop's database" << std::endl;
  return 0;
}

// `qimo-backend --restore FILE`: checks a copy, keeps the current database as
// a copy, then puts the file's data in its place. Refused while a service
// has the data folder open.
int restore(const std::string& file) {
  Settings settings = settings_from_environment();
  if (!settings.database_url.empty()) {
    std::cerr << "QIMO backend: الاستعادة لقاعدة بيانات الخادم تتم بالأداة pg_restore على الخادم "
                 "(راجع دليل التشغيل)؛ لم يتم تغيير شيء"
              << std::endl;
    return 1;
  }
  fs::path data_dir = platform::path_from_utf8(settings.data_dir);
  fs::create_directories(data_dir);
  platform::FolderLock folder_lock(data_dir / kLockFile);
  const std::string database = platform::utf8_of(data_dir / "qimo.sqlite3");
  configure_backups({database, settings.data_dir, &folder_lock});
  try {
    std::string kept = restore_backup(platform::path_from_utf8(file), "");
    prepare_database(database, settings, data_dir);
    std::cout << "QIMO backend: تمت استعادة البيانات من " << file;
    if (!kept.empty()) std::cout << "؛ حُفظت البيانات السابقة في " << kept;
    std::cout << std::endl;
    return 0;
  } catch (const BackupError& error) {
    std::cerr << "QIMO backend: رُفضت الاستعادة: " << error.what() << std::endl;
    return 1;
  }
}

}  // namespace

namespace {

int service_main(const std::vector<std::string>& args) {
  platform::prepare_process();

  if (sodium_init() < 0) {
    std::cerr << "QIMO backend: libsodium failed to start" << std::endl;
    return 1;
  }
  const std::string command = args.size() > 1 ? args[1] : "";
  if (command == "--restore" && args.size() != 3) {
    std::cerr << "QIMO backend: --restore needs the backup file: qimo-backend --restore FILE"
              << std::endl;
    return 2;
  }
  if (!command.empty() && command != "--copy-sqlite-data" && command != "--restore") {
    std::cerr << "QIMO backend: unknown option " << command
              << " (the options are --copy-sqlite-data and --restore FILE)" << std::endl;
    return 2;
  }
  try {
    // The shop's clock is read before anything is served, so a misspelt
    // QIMO_TIME_ZONE stops the service at once instead of on the first report.
    qimo::shop_zone();
    if (command == "--restore") return restore(args[2]);
    if (!command.empty()) return copy_data();
    return run();
  } catch (const std::exception& error) {
    std::cerr << "QIMO backend: " << error.what() << std::endl;
    return 1;
  }
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16; the service works in UTF-8 (a
// backup file under an Arabic folder name must reach --restore intact).
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(platform::utf8_of(std::filesystem::path(argv[i])));
  return service_main(args);
}
#else
int main(int argc, char** argv) {
  return service_main(std::vector<std::string>(argv, argv + argc));
}
#endif
