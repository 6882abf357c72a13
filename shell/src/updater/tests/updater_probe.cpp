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
#include <mutex>
#include <thread>

#include "curl_http_client.h"
#include "ipc/registry.h"
#include "platform_installer_launcher.h"
#include "updater/commands.h"
#include "updater_settings.h"

extern char** environ;

using namespace qimo::updater;

namespace {

// Prints what the page would receive: channel messages as "event CHANNEL MESSAGE", a rejected
// call as "error TEXT".
class PrintingPage final : public qimo::ipc::PageSink {
 public:
  void deliver(const std::string& text) override {
    const nlohmann::json message = nlohmann::json::parse(text);
    if (message["kind"] == "channel") {
      std::cout << "event " << message["channel"] << " " << message["message"].dump() << std::endl;
      return;
    }
    reply = message;
    if (reply["ok"] != true)
      std::cout << "error " << reply["error"].get<std::string>() << std::endl;
  }
  bool replied(std::int64_t id) const { return reply.is_object() && reply["id"] == id; }
  nlohmann::json reply;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr
        << "usage: updater_probe ENDPOINT CA_FILE PUBKEY TEMP_ROOT BACKEND_PID_FILE [ARGS...]\n";
    return 64;
  }
  pid_t backend = 0;
  char sleep_name[] = "sleep", seconds[] = "60";
  char* sleep_argv[] = {sleep_name, seconds, nullptr};
  if (posix_spawnp(&backend, "sleep", nullptr, nullptr, sleep_argv, environ) != 0) return 65;
  std::ofstream(argv[5]) << backend << "\n";

  UpdaterConfig config = built_in_updater_config({argv + 6, argv + argc});
  config.endpoints = {argv[1]};
  config.public_key = argv[3];
  CurlHttpClient http({.ca_file = argv[2]});
  PlatformInstallerLauncher launcher(argv[4]);
  ImmediateProcessExit exit;
  auto updater = std::make_shared<Updater>(config, http, launcher, exit);
  updater->set_before_installer_starts([backend] {
    ::kill(backend, SIGTERM);
    ::waitpid(backend, nullptr, 0);
    std::cout << "backend ended" << std::endl;
  });
  qimo::ipc::Registry registry;
  register_commands(registry, updater);
  // Each message is printed the moment the shell queues it, so the lines keep the order of the
  // install steps even when the install ends this process.
  PrintingPage page;
  std::mutex printing;
  registry.set_waker([&] {
    std::lock_guard lock(printing);
    registry.drain(page);
  });
  const auto call = [&](std::int64_t id, const char* command, const nlohmann::json& args) {
    registry.invoke({qimo::ipc::kMainWindow, true},
                    nlohmann::json{{"id", id}, {"command", command}, {"args", args}});
    for (;;) {
      {
        std::lock_guard lock(printing);
        if (page.replied(id)) return page.reply;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  const nlohmann::json checked = call(1, "updater_check", nlohmann::json::object());
  if (checked["ok"] != true) return 1;
  std::cout << "check " << checked["value"].dump() << std::endl;
  if (checked["value"].is_null()) return 2;
  const nlohmann::json installed =
      call(2, "updater_download_and_install", {{"rid", checked["value"]["rid"]}, {"onEvent", 9}});
  if (installed["ok"] != true) return 1;
  std::cout << "returned" << std::endl;
  return 3;
}
