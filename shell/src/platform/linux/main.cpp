// The desktop shell on Linux: GTK + WebKitGTK, POSIX processes.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/shell.h"
#include "launcher/std_services.h"
#include "platform/linux/posix_process.h"
#include "platform/linux/webkit_host.h"
#if defined(QIMO_SHELL_TEST_HOOKS) && defined(QIMO_WITH_UPDATER)
#include <optional>

#include "updater/commands.h"
#endif

namespace {

qimo::platform::WebKitHostOptions host_options() {
  qimo::platform::WebKitHostOptions options;
#ifdef QIMO_SHELL_TEST_HOOKS
  // Test-hooks build only: QIMO_SHELL_PROBE names a script to run in the shell's pages.
  if (const char* probe = std::getenv("QIMO_SHELL_PROBE"); probe && *probe) {
    std::ifstream file(probe);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) throw std::runtime_error(std::string("cannot read probe script ") + probe);
    options.probe_script = text.str();
  }
#endif
  return options;
}

// The service's port; the test-hooks build takes QIMO_TEST_BACKEND_PORT, so that window tests
// never meet a service some other program runs on the real port.
int backend_port() {
#ifdef QIMO_SHELL_TEST_HOOKS
  if (const char* port = std::getenv("QIMO_TEST_BACKEND_PORT"); port && *port) {
    return std::stoi(port);
  }
#endif
  return qimo::launcher::kBackendPort;
}

#if defined(QIMO_SHELL_TEST_HOOKS) && defined(QIMO_WITH_UPDATER)
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

// Test-hooks build only: the updater's endpoint, public key and trusted authorities for tests.
void use_updater_test_config() {
  qimo::updater::use_test_config({environment("QIMO_TEST_UPDATE_ENDPOINT"),
                                  environment("QIMO_TEST_UPDATE_PUBKEY"),
                                  environment("QIMO_TEST_UPDATE_CA_FILE")});
}
#else
void use_updater_test_config() {}
#endif

// Starts the shell's own executable again in place of this process.
[[noreturn]] void restart(const std::vector<std::string>& arguments) {
  const auto self = qimo::platform::current_executable();
  if (!self) throw std::runtime_error("cannot find the running executable");
  std::vector<char*> argv;
  std::vector<std::string> copy = arguments;
  for (std::string& argument : copy) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::cout.flush();
  execv(self->c_str(), argv.data());
  throw std::runtime_error(std::string("cannot restart: ") + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  try {
    if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");
    use_updater_test_config();
    qimo::platform::PosixFileProbe probe;
    qimo::platform::PosixSpawner spawner;
    qimo::launcher::ThreadSleeper sleeper;
    qimo::launcher::StdLogSink log;
    qimo::platform::PosixServiceProbe service;
    qimo::app::Shell shell({probe, spawner, sleeper, log, qimo::platform::candidate_bases(),
                            &service, backend_port()});
    qimo::platform::WebKitHost host(host_options());
    const qimo::app::ShellEnd end = shell.run(host, qimo::assets::embedded_assets());
    host.discard_window();
    if (end.kind == qimo::app::ShellEnd::Kind::kRestart) restart(arguments);
    // Ends without the exit handlers: update checks may still be running on their own
    // threads (in TLS, say), and tearing the libraries down under them crashes the process.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(end.code);
  } catch (const std::exception& e) {
    std::cerr << qimo::app::kFatalErrorPrefix << ": " << e.what() << std::endl;
    return 1;
  }
}
