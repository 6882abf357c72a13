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

// An update offered to the page and what its download produced; one download or install at a
// time.
struct OfferedUpdate {
  Update update;
  std::mutex mutex;
  std::optional<VerifiedPackage> package;
};

// Where offered updates wait between commands, named to the page by a resource id (`rid`). The
// shell's bridge keeps them in its own resource table, so that its close_resource drops them.
class OfferedUpdates {
 public:
  virtual ~OfferedUpdates() = default;
  virtual std::int64_t add(std::shared_ptr<OfferedUpdate> update) = 0;
  virtual std::shared_ptr<OfferedUpdate> find(std::int64_t rid) const = 0;  // null when unknown
  virtual bool close(std::int64_t rid) = 0;
};

// A table of its own, for use without the shell's bridge.
class OfferedUpdateTable final : public OfferedUpdates {
 public:
  std::int64_t add(std::shared_ptr<OfferedUpdate> update) override;
  std::shared_ptr<OfferedUpdate> find(std::int64_t rid) const override;
  bool close(std::int64_t rid) override;

 private:
  mutable std::mutex mutex_;
  std::int64_t next_ = 1;
  std::map<std::int64_t, std::shared_ptr<OfferedUpdate>> items_;
};

// The updater's bridge commands: updater_check, updater_download, updater_install,
// updater_download_and_install (and close_resource for its own table).
class UpdaterCommands {
 public:
  UpdaterCommands(Updater& updater, OfferedUpdates& offered)
      : updater_(updater), offered_(offered) {}

  nlohmann::json check(const nlohmann::json& args);
  nlohmann::json download(const nlohmann::json& args, const ChannelSender& send);
  nlohmann::json install(const nlohmann::json& args);
  nlohmann::json downloadAndInstall(const nlohmann::json& args, const ChannelSender& send);
  nlohmann::json closeResource(const nlohmann::json& args);

  // The four updater commands by name, ready for the bridge's registry.
  std::map<std::string, CommandHandler> handlers();

 private:
  std::shared_ptr<OfferedUpdate> offered(const nlohmann::json& args);

  Updater& updater_;
  OfferedUpdates& offered_;
};

// The JSON message of a download event on the progress channel.
nlohmann::json progressMessage(const DownloadEvent& event);

// The page's check arguments (all optional): headers, timeout (milliseconds), proxy, target,
// allowDowngrades (accepted and ignored: only newer versions are ever offered).
CheckOptions checkOptionsFrom(const nlohmann::json& args);

}  // namespace qimo::updater
