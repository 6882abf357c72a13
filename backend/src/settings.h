// The service's settings, all from the environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qimo {

struct Settings {
  std::string host = "127.0.0.1";
  int port = 3000;  // 0 picks a free port (printed on the listening line)
  std::string data_dir;
  std::string web_dist;
  std::optional<std::string> admin_password;
  bool demo_data = false;
  std::vector<std::string> cors_origins;
  double session_idle_hours = 12;  // a session unused this long ends
  // The shop's shared PostgreSQL database (postgresql://user:password@host:port/name);
  // empty for the embedded SQLite file in the data folder.
  std::string database_url;
};

// Reads HOST, PORT, NODE_ENV, QIMO_DATA_DIR, QIMO_WEB_DIST, QIMO_ADMIN_PASSWORD,
// QIMO_DEMO_DATA, QIMO_CORS_ORIGINS, QIMO_SESSION_IDLE_HOURS and
// QIMO_DATABASE_URL. Throws std::invalid_argument on a bad value.
Settings settings_from_environment();

}  // namespace qimo
