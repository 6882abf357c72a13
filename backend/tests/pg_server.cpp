/*
 * Runs a private PostgreSQL server for the tests and hands out connection URLs to databases on it.
 * Constructing the shared object finds the installed programs, makes a temporary folder, picks a
 * port, runs initdb and starts the server, in that order because each step needs the earlier ones.
 * Commands that create, start or stop the server go through one helper, which changes user when
 * the tests run as root. The location function at the end chooses between a SQLite path and a
 * database here, and does not launch the server when it picks SQLite.
 */
#include "pg_server.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace qimo::test {

namespace fs = std::filesystem;

namespace {

// The newest server under /usr/lib/postgresql/<version>/bin.
fs::path server_programs() {
  std::vector<fs::path> found;
  // With an error code, a missing folder gives an empty loop instead of an exception, so the
  // message below is what the developer sees.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
    if (fs::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
  }
  if (found.empty()) {
    throw std::runtime_error(
        "PostgreSQL's server programs (initdb, pg_ctl) are not installed under "
        "/usr/lib/postgresql; run `make deps` (Debian package postgresql)");
  }
  // Versions are compared as numbers: as text, 9 would sort after 15. The version is the name of
  // the folder above bin.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.parent_path().filename()) < std::stoi(b.parent_path().filename());
  });
  return found.back();
}

// The port in the zeroed address is 0, which asks the system to choose one; getsockname then reads
// the choice back. The socket is closed so the server can bind that number itself.
int free_port() {
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(sock);
    throw std::runtime_error("no free port for the test database server");
  }
  ::close(sock);
  return ntohs(address.sin_port);
}

const char* kOwner = "nobody";

// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

PgServer& PgServer::shared() {
  static PgServer server;
  return server;
}

PgServer::PgServer() : bin_(server_programs()) {
  std::string pattern = (fs::temp_directory_path() / "qimo-pg-XXXXXX").string();
  // mkdtemp replaces the X's in place, hence the writable string. The folder is open to its
  // creator only, so root must hand it over below before the other user can work in it.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  if (geteuid() == 0) {
    passwd* owner = getpwnam(kOwner);
    if (!owner || chown(dir_.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
      throw std::runtime_error("cannot hand the test database folder to the user nobody");
    }
  }
  port_ = free_port();
  run_as_owner(shell_quoted((bin_ / "initdb").string()) + " -D " +
               shell_quoted((dir_ / "data").string()) +
               " -U qimo --auth=trust --encoding=UTF8 --locale=C > " +
               shell_quoted((dir_ / "initdb.log").string()) + " 2>&1");
  start();
}

PgServer::~PgServer() {
  // An exception leaving a destructor would end the program, so a failed stop is ignored and the
  // folder is still removed.
  try {
    stop();
  } catch (...) {
  }
  std::error_code error;
  fs::remove_all(dir_, error);
}

void PgServer::run_as_owner(const std::string& command) const {
  // The command already holds quoted paths and is quoted once more as a single argument, so its
  // redirections also run as the unprivileged user.
  std::string line =
      geteuid() == 0 ? "runuser -u " + std::string(kOwner) + " -- sh -c " + shell_quoted(command)
                     : command;
  if (std::system(line.c_str()) != 0) {
    throw std::runtime_error("the test database server failed: " + command);
  }
}

void PgServer::start() {
  if (running_) return;
  // The socket goes in the temporary folder, and fsync=off trades durability for speed.
  std::string options = "-p " + std::to_string(port_) + " -k " + dir_.string() +
                        " -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off";
  run_as_owner(shell_quoted((bin_ / "pg_ctl").string()) + " -D " +
               shell_quoted((dir_ / "data").string()) + " -o " + shell_quoted(options) + " -l " +
               shell_quoted((dir_ / "server.log").string()) + " -w -t 60 start > /dev/null");
  // Set only after pg_ctl has waited for the server to come up; a failure throws first.
  running_ = true;
}

void PgServer::stop() {
  if (!running_) return;
  run_as_owner(shell_quoted((bin_ / "pg_ctl").string()) + " -D " +
               shell_quoted((dir_ / "data").string()) + " -m fast -w stop > /dev/null");
  running_ = false;
}

std::string PgServer::database(const std::string& name) {
  std::string base = "postgresql://qimo@127.0.0.1:" + std::to_string(port_) + "/";
  // Connects to the standard postgres database, since the requested one may not exist yet.
  PGconn* conn = PQconnectdb((base + "postgres").c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    // The text belongs to the connection, so it is copied before PQfinish frees it.
    std::string message = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("cannot reach the test database server: " + message);
  }
  PGresult* found =
      PQexec(conn, ("SELECT 1 FROM pg_database WHERE datname = '" + name + "'").c_str());
  bool exists = PQntuples(found) > 0;
  PQclear(found);
  if (!exists) PQclear(PQexec(conn, ("CREATE DATABASE \"" + name + "\"").c_str()));
  PQfinish(conn);
  return base + name;
}

bool testing_postgres() {
  const char* engine = std::getenv("QIMO_TEST_ENGINE");
  return engine && std::string(engine) == "postgres";
}

std::string database_location(const fs::path& data_dir) {
  if (!testing_postgres()) return (data_dir / "qimo.sqlite3").string();
  // Lower-case letters and digits only: a valid database name as it stands.
  std::size_t hash = std::hash<std::string>{}(fs::absolute(data_dir).string());
  return PgServer::shared().database("t" + std::to_string(hash));
}

}  // namespace qimo::test
