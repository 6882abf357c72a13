#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http_client.hpp"
#include "installer_launcher.hpp"
#include "manifest.hpp"
#include "version.hpp"

namespace qimo::updater {

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string publicKey;  // Base64 of the minisign public-key file
  std::string currentVersion;
  // Build constants of the platform the packages are made for.
  std::string target = "windows";
  std::string arch = "x86_64";
  std::string bundleType = "nsis";
  std::vector<std::string> shellArguments;  // handed on to the installer
  // Limits of the transfers: a package's size (a build setting), a pause without a byte, and
  // each whole transfer unless the page's check asks for its own time-out.
  std::uint64_t maxPackageBytes = std::uint64_t{512} * 1024 * 1024;
  std::chrono::seconds stallTimeout{30};
  std::chrono::milliseconds manifestTimeout{std::chrono::minutes(2)};
  std::chrono::milliseconds packageTimeout{std::chrono::hours(1)};
};

struct CheckOptions {
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;  // a package key looked for in place of the defaults
};

// An offered update: always newer than the running version.
struct Update {
  std::string currentVersion;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  nlohmann::json rawJson;
  Version parsedVersion;
  PackageSource package;
  CheckOptions requestOptions;  // headers, time-out and proxy for the download too
};

struct DownloadEvent {
  enum class Kind { Started, Progress, Finished } kind;
  std::optional<std::uint64_t> contentLength;  // Started: absent when the server sends none
  std::uint64_t chunkLength = 0;               // Progress
};

// A package that passed signature verification and holds an installer this system can start.
// Only the updater's download makes one, so the install step cannot be handed anything unchecked.
class VerifiedPackage {
 public:
  const Installer& installer() const { return installer_; }

 private:
  friend class Updater;
  explicit VerifiedPackage(Installer installer) : installer_(std::move(installer)) {}
  Installer installer_;
};

class Updater {
 public:
  Updater(UpdaterConfig config, HttpClient& http, InstallerLauncher& launcher, ProcessExit& exit);

  // The update the server offers, or nothing when there is none newer than the running version.
  std::optional<Update> check(const CheckOptions& options = {}) const;

  // Downloads and verifies the package and finds its installer; events arrive in order Started,
  // Progress..., and Finished only once the package is known to be a verified installer.
  VerifiedPackage download(const Update& update,
                           const std::function<void(const DownloadEvent&)>& onEvent) const;

  // Writes the installer to its private folder, ends the backend service (see
  // setBeforeInstallerStarts), starts the installer and ends the process with exit code 0;
  // returns only when the exit service does (tests). Throws when it cannot be written or started.
  void install(const Update& update, const VerifiedPackage& package) const;

  // Both steps at once. Finished is sent only when the installer is written and ready to start,
  // so no failure can follow the page's "installed" report but the start itself.
  void downloadAndInstall(const Update& update,
                          const std::function<void(const DownloadEvent&)>& onEvent) const;

  // Runs right before an installer is started: the shell ends the backend service it launched,
  // whose executable the installer replaces.
  void setBeforeInstallerStarts(std::function<void()> hook) {
    beforeInstallerStarts_ = std::move(hook);
  }

  const UpdaterConfig& config() const { return config_; }

 private:
  std::vector<std::string> packageKeys(const CheckOptions& options) const;
  VerifiedPackage receive(const Update& update,
                          const std::function<void(const DownloadEvent&)>& onEvent) const;
  void refuseOlder(const Update& update) const;
  void start(std::unique_ptr<PreparedInstaller> installer) const;

  UpdaterConfig config_;
  Version current_;
  HttpClient& http_;
  InstallerLauncher& launcher_;
  ProcessExit& exit_;
  std::function<void()> beforeInstallerStarts_;
};

}  // namespace qimo::updater
