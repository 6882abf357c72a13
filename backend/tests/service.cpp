/*
 * Starts the backend executable as a child process, reads its standard output until a line names
 * the port, and sends HTTP requests there. The constructor calls start(), which fills pid_,
 * output_ and port_; stop() and kill_hard() end the child, reap it and reset pid_, so a second
 * call does nothing and start() can follow on the same data folder. Requests pass from login() to
 * call() to raw(), which turns the reply into an Answer. run_sql() opens the database file
 * directly, without a service.
 */
#include "service.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <stdexcept>
#include <vector>

#include "pg_server.h"

namespace qimo::test {

namespace fs = std::filesystem;

namespace {
// QIMO_TEST_BACKEND runs the same tables against another build of the service
// (the Windows one under wine).
const char* backend_path() {
  // A variable that is set but empty counts as unset.
  const char* other = std::getenv("QIMO_TEST_BACKEND");
  return other && *other ? other : QIMO_BACKEND_PATH;
}
}  // namespace

Service::Service(fs::path data_dir, std::map<std::string, std::string> env)
    : data_dir_(std::move(data_dir)), env_(std::move(env)) {
  start();
}

Service::~Service() {
  stop();
}

void Service::start() {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  // The child gets just the entries collected here, not the test's own environment. Port 0 lets
  // the system pick a free one.
  std::map<std::string, std::string> env = {{"HOST", "127.0.0.1"},
                                            {"PORT", "0"},
                                            {"QIMO_DATA_DIR", data_dir_.string()},
                                            {"QIMO_ADMIN_PASSWORD", kAdminPassword},
                                            {"QIMO_WEB_DIST", (data_dir_ / "no-web").string()},
                                            {"PATH", "/usr/bin:/bin"}};
  if (testing_postgres()) env["QIMO_DATABASE_URL"] = database_location(data_dir_);
  // The caller's entries are applied last and empty ones are dropped below, so passing
  // QIMO_DATABASE_URL as "" removes the variable even when the tests run on PostgreSQL.
  for (const auto& [key, value] : env_) env[key] = value;
  std::vector<std::string> entries;
  for (const auto& [key, value] : env) {
    if (!value.empty()) entries.push_back(key + "=" + value);
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of entries, which must stay unchanged until execve.
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    char* argv[] = {const_cast<char*>(backend_path()), nullptr};
    execve(argv[0], argv, envp.data());
    // Reached when execve fails. _exit skips the exit handlers copied from the test process.
    _exit(127);
  }
  // While the parent held this write end open, read() below would never report the end of output
  // from a child that died.
  close(out[1]);

  // Wait for the listening line, which names the port.
  output_.clear();
  static const std::regex kListening(R"(listening on http://127\.0\.0\.1:(\d+))");
  // One limit of 30 seconds covers the whole start, so the time left is worked out again before
  // each poll.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::smatch match;
  while (!std::regex_search(output_, match, kListening)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      close(out[0]);
      kill_hard();
      throw std::runtime_error("the service did not start: " + output_);
    }
    char buffer[4096];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      close(out[0]);
      throw std::runtime_error("the service ended while starting: " + output_);
    }
    output_.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // match refers to positions inside output_, so output_ must not change before this line.
  port_ = std::stoi(match[1]);
}

void Service::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void Service::kill_hard() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

Answer Service::raw(const std::string& method, const std::string& path, const std::string& body,
                    const std::string& token, const std::map<std::string, std::string>& headers) {
  // Each request has its own client and reads no member but port_, so several threads can call one
  // running Service.
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30, 0);
  httplib::Headers request_headers;
  if (!token.empty()) request_headers.emplace("Authorization", "Bearer " + token);
  for (const auto& [key, value] : headers) request_headers.emplace(key, value);
  // Starts out as a failure, so a method not listed below ends in the exception.
  httplib::Result result{nullptr, httplib::Error::Unknown};
  if (method == "GET") {
    result = client.Get(path, request_headers);
  } else if (method == "POST") {
    result = client.Post(path, request_headers, body, "application/json");
  } else if (method == "PATCH") {
    result = client.Patch(path, request_headers, body, "application/json");
  } else if (method == "PUT") {
    result = client.Put(path, request_headers, body, "application/json");
  } else if (method == "DELETE") {
    result = client.Delete(path, request_headers);
  } else if (method == "OPTIONS") {
    result = client.Options(path, request_headers);
  }
  // Throws when no HTTP reply came at all; a 403 or 503 is returned as an ordinary Answer.
  if (!result) throw std::runtime_error("no answer to " + method + " " + path);
  Answer answer;
  answer.status = result->status;
  for (const auto& [key, value] : result->headers) answer.headers[key] = value;
  // With exceptions turned off, a body that is not JSON becomes a discarded value instead of
  // throwing.
  answer.body = json::parse(result->body, nullptr, false);
  return answer;
}

Answer Service::call(const std::string& method, const std::string& path, const json& body,
                     const std::string& token, const std::map<std::string, std::string>& headers) {
  return raw(method, path, body.is_null() ? std::string() : body.dump(), token, headers);
}

std::string Service::login(const std::string& username, const std::string& password) {
  Answer answer =
      call("POST", "/api/v1/auth/login", {{"username", username}, {"password", password}});
  if (!answer.ok()) throw std::runtime_error("login failed for " + username);
  return answer.data().at("token").get<std::string>();
}

void run_sql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);
  char* error = nullptr;
  // Runs the statements in sequence and stops at the first that fails.
  int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::unique_ptr<char, decltype(&sqlite3_free)> message(error, sqlite3_free);
  ASSERT_EQ(status, SQLITE_OK) << (error ? error : "") << "\n" << sql;
}

}  // namespace qimo::test
