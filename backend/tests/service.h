// Runs the real backend executable as a child process on a free loopback
// port with its own data folder, and talks JSON to it over HTTP.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "test_helpers.h"

namespace qimo::test {

using json = nlohmann::json;

struct Answer {
  int status = 0;
  json body;
  std::map<std::string, std::string> headers;
  bool ok() const { return status >= 200 && status < 300 && body.value("success", false); }
  const json& data() const { return body.at("data"); }
  std::string message() const { return body.at("error").at("message").get<std::string>(); }
};

using TempDir = test_helpers::TempDir;

class Service {
 public:
  // Starts the service on data_dir with the given extra environment entries.
  Service(std::filesystem::path data_dir, std::map<std::string, std::string> env = {});
  ~Service();

  void start();
  void stop();       // SIGTERM and wait
  void kill_hard();  // SIGKILL and wait
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  Answer call(const std::string& method, const std::string& path, const json& body = nullptr,
              const std::string& token = {},
              const std::map<std::string, std::string>& headers = {});
  Answer raw(const std::string& method, const std::string& path, const std::string& body,
             const std::string& token = {}, const std::map<std::string, std::string>& headers = {});
  std::string login(const std::string& username, const std::string& password);

 private:
  std::filesystem::path data_dir_;
  std::map<std::string, std::string> env_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string output_;
};

// Runs SQL on a stopped service's SQLite database (a test's fixed past).
void run_sql(const std::filesystem::path& file, const std::string& sql);

inline const char* kAdminPassword = "test-admin-pass";

}  // namespace qimo::test
