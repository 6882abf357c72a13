#include "updater/commands.h"

#include <limits>
#include <thread>

#include "app/process_control.h"
#include "curl_http_client.hpp"
#include "ipc/registry.h"
#include "platform_installer_launcher.hpp"
#include "updater_commands.hpp"
#include "updater_settings.hpp"

namespace qimo::updater {
namespace {

struct OfferedUpdateResource final : ipc::Resource {
  explicit OfferedUpdateResource(std::shared_ptr<OfferedUpdate> offered)
      : offered(std::move(offered)) {}
  std::shared_ptr<OfferedUpdate> offered;
};

// Offered updates kept in the bridge's resource table.
class BridgeOfferedUpdates final : public OfferedUpdates {
 public:
  explicit BridgeOfferedUpdates(ipc::ResourceTable& table) : table_(table) {}
  std::int64_t add(std::shared_ptr<OfferedUpdate> update) override {
    return table_.add(std::make_shared<OfferedUpdateResource>(std::move(update)));
  }
  std::shared_ptr<OfferedUpdate> find(std::int64_t rid) const override {
    if (!isResourceId(rid)) return nullptr;
    auto resource = table_.get_as<OfferedUpdateResource>(static_cast<std::uint32_t>(rid));
    return resource ? resource->offered : nullptr;
  }
  bool close(std::int64_t rid) override {
    return isResourceId(rid) && table_.close(static_cast<std::uint32_t>(rid));
  }

 private:
  static bool isResourceId(std::int64_t rid) {
    return rid > 0 && rid <= std::numeric_limits<std::uint32_t>::max();
  }
  ipc::ResourceTable& table_;
};

TestConfig& testConfig() {
  static TestConfig config;
  return config;
}

UpdaterConfig shellUpdaterConfig() {
  UpdaterConfig config = builtInUpdaterConfig(ownArguments());
  if (testConfig().endpoint) config.endpoints = {*testConfig().endpoint};
  if (testConfig().publicKey) config.publicKey = *testConfig().publicKey;
  return config;
}

struct UpdaterServices {
  CurlHttpClient http;
  PlatformInstallerLauncher launcher;
  ImmediateProcessExit exit;
  Updater updater;
  UpdaterServices()
      : http(CurlHttpOptions{.caFile = testConfig().caFile}),
        updater(shellUpdaterConfig(), http, launcher, exit) {}
};

}  // namespace

void registerCommands(ipc::Registry& registry, std::shared_ptr<Updater> updater) {
  OfferedUpdateTable namesOnly;  // the handlers are only listed for their names here
  for (const auto& entry : UpdaterCommands(*updater, namesOnly).handlers()) {
    const std::string name = entry.first;
    registry.add(name, ipc::Access::kMainWindowOwnContent, [updater, name](ipc::Call call) {
      // The task holds the updater and the call (and through it the resource table).
      std::thread([updater, name, call] {
        try {
          BridgeOfferedUpdates offered(call.resources());
          UpdaterCommands commands(*updater, offered);
          const ipc::Channel channel = call.channel();
          call.resolve(commands.handlers().at(name)(
              call.args(),
              [&channel](std::int64_t, const nlohmann::json& message) { channel.send(message); }));
        } catch (const std::exception& error) {
          call.reject(error.what());
        }
      }).detach();
    });
  }
}

void use_test_config(TestConfig config) {
  testConfig() = std::move(config);
}

void register_commands(ipc::Registry& registry, app::ProcessControl& process) {
  auto services = std::make_shared<UpdaterServices>();
  // The installer replaces the backend's executable and the new version starts its own service.
  services->updater.setBeforeInstallerStarts([&process] { process.end_backend(); });
  registerCommands(registry, std::shared_ptr<Updater>(services, &services->updater));
}

}  // namespace qimo::updater
