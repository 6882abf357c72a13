// A stand-in shell for the install tests: starts a stand-in backend service, then runs the
// bridge commands updater_check and updater_download_and_install as the page would, printing
// every result and progress message as one line. Right before the installer starts it ends the
// stand-in backend, as the shell does. A successful install ends this process with exit code 0
// from inside the install step.
//
//   updater_probe ENDPOINT CA_FILE PUBKEY_BASE64 TEMP_ROOT BACKEND_PID_FILE [SHELL_ARGS...]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "curl_http_client.hpp"
#include "platform_installer_launcher.hpp"
#include "updater_commands.hpp"
#include "updater_settings.hpp"

extern char** environ;

using namespace qimo::updater;

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr
        << "usage: updater_probe ENDPOINT CA_FILE PUBKEY TEMP_ROOT BACKEND_PID_FILE [ARGS...]\n";
    return 64;
  }
  pid_t backend = 0;
  char sleepName[] = "sleep", seconds[] = "60";
  char* sleepArgv[] = {sleepName, seconds, nullptr};
  if (posix_spawnp(&backend, "sleep", nullptr, nullptr, sleepArgv, environ) != 0) return 65;
  std::ofstream(argv[5]) << backend << "\n";

  UpdaterConfig config = builtInUpdaterConfig({argv + 6, argv + argc});
  config.endpoints = {argv[1]};
  config.publicKey = argv[3];
  CurlHttpClient http({.caFile = argv[2]});
  PlatformInstallerLauncher launcher(argv[4]);
  ImmediateProcessExit exit;
  Updater updater(config, http, launcher, exit);
  updater.setBeforeInstallerStarts([backend] {
    ::kill(backend, SIGTERM);
    ::waitpid(backend, nullptr, 0);
    std::cout << "backend ended" << std::endl;
  });
  OfferedUpdateTable offered;
  UpdaterCommands commands(updater, offered);
  auto handlers = commands.handlers();
  const ChannelSender print = [](std::int64_t channel, const nlohmann::json& message) {
    std::cout << "event " << channel << " " << message.dump() << std::endl;
  };
  try {
    nlohmann::json update = handlers.at("updater_check")(nlohmann::json::object(), print);
    std::cout << "check " << update.dump() << std::endl;
    if (update.is_null()) return 2;
    handlers.at("updater_download_and_install")({{"rid", update["rid"]}, {"onEvent", 9}}, print);
  } catch (const std::exception& error) {
    std::cout << "error " << error.what() << std::endl;
    return 1;
  }
  std::cout << "returned" << std::endl;
  return 3;
}
