#include "settings.h"

#include <cstdlib>
#include <stdexcept>

#include "db.h"

namespace qimo {

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

std::string default_data_dir() {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg + "/qimo-erp";
  if (auto home = env("HOME"); home && !home->empty()) return *home + "/.local/share/qimo-erp";
  return "qimo-erp-data";
}

}  // namespace

Settings settings_from_environment() {
  Settings settings;
  if (auto host = env("HOST"); host && !host->empty()) settings.host = *host;
  if (auto port = env("PORT"); port && !port->empty()) {
    char* end = nullptr;
    long value = std::strtol(port->c_str(), &end, 10);
    if (*end != '\0' || value < 0 || value > 65535) {
      throw std::invalid_argument("PORT must be a number from 0 to 65535");
    }
    settings.port = static_cast<int>(value);
  }
  // NODE_ENV is accepted for the launcher's sake; the service behaves the same.
  settings.data_dir = env("QIMO_DATA_DIR").value_or("");
  if (settings.data_dir.empty()) settings.data_dir = default_data_dir();
  settings.web_dist = env("QIMO_WEB_DIST").value_or("");
  if (settings.web_dist.empty()) settings.web_dist = "src/web/dist";
  if (auto password = env("QIMO_ADMIN_PASSWORD"); password && !password->empty()) {
    settings.admin_password = *password;
  }
  settings.demo_data = env("QIMO_DEMO_DATA").value_or("") == "1";
  if (auto hours = env("QIMO_SESSION_IDLE_HOURS"); hours && !hours->empty()) {
    char* end = nullptr;
    double value = std::strtod(hours->c_str(), &end);
    if (*end != '\0' || !(value > 0) || value > 24 * 365) {
      throw std::invalid_argument("QIMO_SESSION_IDLE_HOURS must be a number of hours above 0");
    }
    settings.session_idle_hours = value;
  }
  settings.database_url = trim(env("QIMO_DATABASE_URL").value_or(""));
  if (!settings.database_url.empty() && !is_server_location(settings.database_url)) {
    throw std::invalid_argument(
        "QIMO_DATABASE_URL must begin with postgresql:// "
        "(postgresql://user:password@host:port/name)");
  }
  std::string origins = env("QIMO_CORS_ORIGINS").value_or("qimo://app,http://qimo.localhost");
  size_t start = 0;
  while (start <= origins.size()) {
    size_t comma = origins.find(',', start);
    if (comma == std::string::npos) comma = origins.size();
    std::string origin = trim(origins.substr(start, comma - start));
    if (!origin.empty() && origin != "*") settings.cors_origins.push_back(origin);
    start = comma + 1;
  }
  return settings;
}

}  // namespace qimo
