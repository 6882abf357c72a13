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

// Package bytes that passed signature verification. Only the updater's download makes one, so
// the install step cannot be handed anything unchecked.
class VerifiedPackage {
 public:
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  friend class Updater;
  explicit VerifiedPackage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::vector<std::uint8_t> bytes_;
};

class Updater {
 public:
  Updater(UpdaterConfig config, HttpClient& http, InstallerLauncher& launcher, ProcessExit& exit);

  // The update the server offers, or nothing when there is none newer than the running version.
  std::optional<Update> check(const CheckOptions& options = {}) const;

  // Downloads and verifies the package; events arrive in order Started, Progress..., Finished.
  VerifiedPackage download(const Update& update,
                           const std::function<void(const DownloadEvent&)>& onEvent) const;

  // Starts the installer and ends the process with exit code 0; returns only when the exit
  // service does (tests). Throws when the package holds no installer or it cannot be started.
  void install(const Update& update, const VerifiedPackage& package) const;

  const UpdaterConfig& config() const { return config_; }

 private:
  std::vector<std::string> packageKeys(const CheckOptions& options) const;

  UpdaterConfig config_;
  Version current_;
  HttpClient& http_;
  InstallerLauncher& launcher_;
  ProcessExit& exit_;
};

}  // namespace qimo::updater
