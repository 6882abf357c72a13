#pragma once

// Real peers for the updater's tests: a temp folder, a throwaway certificate authority and server
// certificate made with openssl, a minisign key pair, and an HTTPS update server on loopback.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installer_launcher.h"
#include "ipc/registry.h"
#include "test_helpers.h"

namespace qimo::updater::testing {

// Install-step fakes for tests that must not start anything or end the test program. Both record
// into one shared timeline ("prepared", "started", "exit 0"), so tests can tell the order of the
// install steps from the progress messages.
class Timeline {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

class RecordingLauncher final : public InstallerLauncher {
 public:
  explicit RecordingLauncher(std::shared_ptr<Timeline> timeline = std::make_shared<Timeline>())
      : timeline_(std::move(timeline)) {}
  std::unique_ptr<PreparedInstaller> prepare(const Installer& installer,
                                             const std::vector<std::string>& arguments) override {
    struct Prepared final : PreparedInstaller {
      RecordingLauncher* owner;
      Installer installer;
      std::vector<std::string> arguments;
      void start() override {
        std::lock_guard lock(owner->mutex_);
        owner->timeline_->add("started");
        owner->launched_.push_back({installer, arguments});
      }
    };
    timeline_->add("prepared");
    auto prepared = std::make_unique<Prepared>();
    prepared->owner = this;
    prepared->installer = installer;
    prepared->arguments = arguments;
    return prepared;
  }
  std::vector<std::pair<Installer, std::vector<std::string>>> launched() {
    std::lock_guard lock(mutex_);
    return launched_;
  }
  const std::shared_ptr<Timeline>& timeline() const { return timeline_; }

 private:
  std::shared_ptr<Timeline> timeline_;
  std::mutex mutex_;
  std::vector<std::pair<Installer, std::vector<std::string>>> launched_;
};

class RecordingExit final : public ProcessExit {
 public:
  explicit RecordingExit(std::shared_ptr<Timeline> timeline = std::make_shared<Timeline>())
      : timeline_(std::move(timeline)) {}
  void exit_now(int code) override {
    std::lock_guard lock(mutex_);
    timeline_->add("exit " + std::to_string(code));
    codes_.push_back(code);
  }
  std::vector<int> codes() {
    std::lock_guard lock(mutex_);
    return codes_;
  }

 private:
  std::shared_ptr<Timeline> timeline_;
  std::mutex mutex_;
  std::vector<int> codes_;
};

// A call the shell's bridge rejected; what() is the rejection's text.
struct BridgeRejection : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The page's side of the bridge: calls commands through a real registry, as the page does. What
// the shell sends is taken the moment it is queued, so `on_message` sees it in order with
// whatever else the test records (e.g. a Timeline).
class BridgeClient {
 public:
  explicit BridgeClient(ipc::Registry& registry,
                        std::function<void(const nlohmann::json&)> on_message = {});
  ~BridgeClient();
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;

  // Every message the page receives up to the call's reply (the reply last).
  std::vector<nlohmann::json> call(const std::string& command, const nlohmann::json& args,
                                   ipc::Caller caller = {ipc::kMainWindow, true});
  // The call's value; a rejection is thrown as BridgeRejection. Channel
  // messages on the way are kept in `events` as {"kind", "channel", "message"} records.
  nlohmann::json value(const std::string& command, const nlohmann::json& args);
  std::vector<nlohmann::json> events;

 private:
  class Sink;
  void take_queued();

  ipc::Registry& registry_;
  std::function<void(const nlohmann::json&)> on_message_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<nlohmann::json> received_;
  std::int64_t next_id_ = 1;
};

using TempDir = qimo::test_helpers::TempDir;

// Runs a shell command line; fails the calling test (by exception) when it does not exit 0.
void run_or_throw(const std::string& command);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);
std::string base64(const std::string& bytes);

// A CA and a server certificate for 127.0.0.1, made with openssl.
struct TestCertificates {
  explicit TestCertificates(const std::filesystem::path& dir);
  std::filesystem::path ca_file, cert_file, key_file;
  // From the same authority, for a name that is not this machine's.
  std::filesystem::path otherNameCertFile, otherNameKeyFile;
};

// A minisign key pair made with the minisign tool; signs files with it.
class MinisignKeys {
 public:
  explicit MinisignKeys(const std::filesystem::path& dir);
  // Base64 of the public-key file, as the build setting holds it.
  std::string public_key_base64() const;
  // Base64 of the signature file of `file`, as the manifest carries it. The tool's own trusted
  // comment names the file; `trusted_comment` replaces it.
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::optional<std::string>& trusted_comment = std::nullopt) const;

 private:
  std::filesystem::path dir_, public_key_, secret_key_;
};

struct Route {
  int status = 200;
  std::string body;
  std::string content_type = "application/octet-stream";
  bool chunked = false;  // no Content-Length
  // Sends this many bytes of the body, then nothing more until the client gives up.
  std::optional<size_t> stall_after{};
  // Sends the body a byte at a time with this pause between bytes.
  std::optional<std::chrono::milliseconds> trickle{};
};

// An HTTPS server on a free loopback port answering GET from a table of routes.
class UpdateServer {
 public:
  UpdateServer(const TestCertificates& certificates);
  UpdateServer(const std::filesystem::path& cert_file, const std::filesystem::path& key_file);
  ~UpdateServer();
  void route(const std::string& path, Route route);
  std::string url(const std::string& path) const;
  // Accept headers seen per path, in order.
  std::vector<std::string> accept_headers(const std::string& path);

 private:
  httplib::SSLServer server_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, std::vector<std::string>> accepts_;
};

}  // namespace qimo::updater::testing
