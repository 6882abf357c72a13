#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http_client.h"
#include "installer_launcher.h"
#include "manifest.h"
#include "version.h"

namespace qimo::updater {

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string public_key;  // Base64 of the minisign public-key file
  std::string current_version;
  // Build constants of the platform the packages are made for.
  std::string target = "windows";
  std::string arch = "x86_64";
  std::string bundle_type = "nsis";
  std::vector<std::string> shell_arguments;  // handed on to the installer
  // Limits of the transfers: a package's size (a build setting), a pause without a byte, and
  // each whole transfer unless the page's check asks for its own time-out.
  std::uint64_t max_package_bytes = std::uint64_t{512} * 1024 * 1024;
  std::chrono::seconds stall_timeout{30};
  std::chrono::milliseconds manifest_timeout{std::chrono::minutes(2)};
  std::chrono::milliseconds package_timeout{std::chrono::hours(1)};
};

struct CheckOptions {
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;  // a package key looked for in place of the defaults
};

// An offered update: always newer than the running version.
struct Update {
  std::string current_version;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  nlohmann::json raw_json;
  Version parsed_version;
  PackageSource package;
  CheckOptions request_options;  // headers, time-out and proxy for the download too
};

struct DownloadEvent {
  enum class Kind { Started, Progress, Finished } kind;
  std::optional<std::uint64_t> content_length;  // Started: absent when the server sends none
  std::uint64_t chunk_length = 0;               // Progress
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
                           const std::function<void(const DownloadEvent&)>& on_event) const;

  // Writes the installer to its private folder, ends the backend service (see
  // set_before_installer_starts), starts the installer and ends the process with exit code 0;
  // returns only when the exit service does (tests). Throws when it cannot be written or started.
  void install(const Update& update, const VerifiedPackage& package) const;

  // Both steps at once. Finished is sent only when the installer is written and ready to start,
  // so no failure can follow the page's "installed" report but the start itself.
  void download_and_install(const Update& update,
                            const std::function<void(const DownloadEvent&)>& on_event) const;

  // Runs right before an installer is started: the shell ends the backend service it launched,
  // whose executable the installer replaces.
  void set_before_installer_starts(std::function<void()> hook) {
    before_installer_starts_ = std::move(hook);
  }

  const UpdaterConfig& config() const { return config_; }

 private:
  std::vector<std::string> package_keys(const CheckOptions& options) const;
  VerifiedPackage receive(const Update& update,
                          const std::function<void(const DownloadEvent&)>& on_event) const;
  void refuse_older(const Update& update) const;
  void check_signed_version(const std::string& trusted_comment, const Update& update) const;
  void start(std::unique_ptr<PreparedInstaller> installer) const;

  UpdaterConfig config_;
  Version current_;
  HttpClient& http_;
  InstallerLauncher& launcher_;
  ProcessExit& exit_;
  std::function<void()> before_installer_starts_;
};

}  // namespace qimo::updater
