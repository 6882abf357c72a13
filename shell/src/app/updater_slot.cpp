// Connects the updater library when the build has one (shell/src/updater).
// Its commands block on the network, so each call runs on a task of its own
// and reports through the registry's ordered outbox.
#include "app/shell.h"

#ifdef QIMO_WITH_UPDATER
#include <thread>

#include "curl_http_client.hpp"
#include "posix_installer_launcher.hpp"
#include "updater_commands.hpp"
#include "updater_settings.hpp"
#endif

namespace qimo::app {

#ifdef QIMO_WITH_UPDATER
namespace {

struct UpdaterServices {
  updater::CurlHttpClient http;
  updater::PosixInstallerLauncher launcher;
  updater::ImmediateProcessExit exit;
  updater::Updater updater;
  updater::UpdaterCommands commands;
  explicit UpdaterServices(const std::vector<std::string>& arguments)
      : updater(updater::builtInUpdaterConfig(arguments), http, launcher, exit),
        commands(updater) {}
};

}  // namespace

std::shared_ptr<void> add_updater(ipc::Registry& registry,
                                  const std::vector<std::string>& arguments) {
  auto services = std::make_shared<UpdaterServices>(arguments);
  for (auto& [name, handler] : services->commands.handlers()) {
    registry.add(
        name, ipc::Access::kMainWindowOwnContent, [services, handler = handler](ipc::Call call) {
          // The task keeps the services alive until it is done.
          std::thread([services, handler, call] {
            try {
              call.resolve(
                  handler(call.args(), [&call](std::int64_t id, const nlohmann::json& message) {
                    call.channel_with_id(id).send(message);
                  }));
            } catch (const std::exception& e) {
              call.reject(e.what());
            }
          }).detach();
        });
  }
  return services;
}
#else
std::shared_ptr<void> add_updater(ipc::Registry&, const std::vector<std::string>&) {
  return nullptr;
}
#endif

}  // namespace qimo::app
