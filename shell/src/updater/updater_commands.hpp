#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "updater.hpp"

namespace qimo::updater {

// Sends one message to the page on the progress channel with the given id.
using ChannelSender = std::function<void(std::int64_t channel, const nlohmann::json& message)>;

// A bridge command: JSON arguments in, JSON result out; a thrown exception rejects the call with
// its message. Updater commands are slow (network) and belong on a background task.
using CommandHandler =
    std::function<nlohmann::json(const nlohmann::json& args, const ChannelSender& send)>;

// The updater's bridge commands and the resource handles (`rid`) of offered updates:
// updater_check, updater_download, updater_install, updater_download_and_install, close_resource.
class UpdaterCommands {
 public:
  explicit UpdaterCommands(Updater& updater) : updater_(updater) {}

  nlohmann::json check(const nlohmann::json& args);
  nlohmann::json download(const nlohmann::json& args, const ChannelSender& send);
  nlohmann::json install(const nlohmann::json& args);
  nlohmann::json downloadAndInstall(const nlohmann::json& args, const ChannelSender& send);
  nlohmann::json closeResource(const nlohmann::json& args);

  // Command name to handler, ready for the bridge's registry.
  std::map<std::string, CommandHandler> handlers();

 private:
  struct Resource {
    Update update;
    std::mutex mutex;  // one download or install at a time per update
    std::optional<VerifiedPackage> package;
  };

  std::shared_ptr<Resource> resource(const nlohmann::json& args);

  Updater& updater_;
  std::mutex mutex_;
  std::int64_t nextRid_ = 1;
  std::map<std::int64_t, std::shared_ptr<Resource>> resources_;
};

// The JSON message of a download event on the progress channel.
nlohmann::json progressMessage(const DownloadEvent& event);

// The page's check arguments (all optional): headers, timeout (milliseconds), proxy, target,
// allowDowngrades (accepted and ignored: only newer versions are ever offered).
CheckOptions checkOptionsFrom(const nlohmann::json& args);

}  // namespace qimo::updater
