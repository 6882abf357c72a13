// A real PostgreSQL server for the tests: initdb and pg_ctl from Debian's
// packages in a temporary folder, on a free loopback port, run as an
// unprivileged user when the tests run as root (the server refuses root).
// Started on first use and stopped when the test program ends.
#pragma once

#include <filesystem>
#include <string>

namespace qimo::test {

class PgServer {
 public:
  // The one server of this test program. Throws (the test fails) when the
  // server's programs are missing: `make deps` installs them.
  static PgServer& shared();

  ~PgServer();
  int port() const { return port_; }
  // A connection URL for the database, created empty when it does not exist yet.
  std::string database(const std::string& name);
  // Stops and starts the server again (the data stays).
  void stop();
  void start();

 private:
  PgServer();
  void run_as_owner(const std::string& command) const;

  std::filesystem::path bin_, dir_;
  int port_ = 0;
  bool running_ = false;
};

// Where the tests' services keep their data: the SQLite file in the data
// folder, or (QIMO_TEST_ENGINE=postgres) a database of the shared test server
// named after the data folder.
bool testing_postgres();
std::string database_location(const std::filesystem::path& data_dir);

}  // namespace qimo::test
