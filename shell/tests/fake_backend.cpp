// Stands in for the backend executable in integration tests: records its
// arguments, environment and session into the file named by QIMO_TEST_RECORD,
// then waits to be ended.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char**) {
  const char* record = std::getenv("QIMO_TEST_RECORD");
  if (!record) return 2;
  const std::string partial = std::string(record) + ".partial";
  {
    std::ofstream out(partial);
    auto env = [](const char* name) {
      const char* value = std::getenv(name);
      return value ? std::string(value) : std::string("<unset>");
    };
    out << "argc=" << argc << "\n"
        << "PORT=" << env("PORT") << "\n"
        << "HOST=" << env("HOST") << "\n"
        << "NODE_ENV=" << env("NODE_ENV") << "\n"
        << "QIMO_TEST_INHERITED=" << env("QIMO_TEST_INHERITED") << "\n"
        << "sid=" << getsid(0) << "\n"
        << "stdout_is_null=" << (std::string(realpath("/proc/self/fd/1", nullptr)) == "/dev/null")
        << "\n";
  }
  std::rename(partial.c_str(), record);
  for (;;) pause();
}
