// Stands in for the backend executable in integration tests: records its
// arguments, environment and session into the file named by QIMO_TEST_RECORD,
// then waits to be ended. With QIMO_TEST_BIND=1 it listens on 127.0.0.1:PORT
// as the service does and answers every request with the service's refusal of
// a read without a token, or ends with status 3 when the port is taken. With
// QIMO_TEST_IGNORE_TERM=1 it ignores SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int serve(int port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0)
    return 3;  // as the service does when its port is taken
  const std::string answer =
      "HTTP/1.0 401 Unauthorized\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
      "{\"success\":false,\"error\":{\"message\":\"sign in first\"}}";
  for (;;) {
    const int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    char request[4096];
    (void)!read(connection, request, sizeof request);
    (void)!write(connection, answer.data(), answer.size());
    close(connection);
  }
}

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
  if (const char* ignore = std::getenv("QIMO_TEST_IGNORE_TERM");
      ignore && std::string(ignore) == "1")
    signal(SIGTERM, SIG_IGN);
  if (const char* bind_port = std::getenv("QIMO_TEST_BIND");
      bind_port && std::string(bind_port) == "1")
    return serve(std::atoi(std::getenv("PORT") ? std::getenv("PORT") : "0"));
  for (;;) pause();
}
