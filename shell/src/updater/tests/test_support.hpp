#pragma once

// Real peers for the updater's tests: a temp folder, a throwaway certificate authority and server
// certificate made with openssl, a minisign key pair, and an HTTPS update server on loopback.

#include <httplib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "installer_launcher.hpp"

namespace qimo::updater::testing {

// Install-step fakes for tests that must not start anything or end the test program.
class RecordingLauncher final : public InstallerLauncher {
 public:
  void launch(const Installer& installer, const std::vector<std::string>& arguments) override {
    std::lock_guard lock(mutex_);
    launched_.push_back({installer, arguments});
  }
  std::vector<std::pair<Installer, std::vector<std::string>>> launched() {
    std::lock_guard lock(mutex_);
    return launched_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<Installer, std::vector<std::string>>> launched_;
};

class RecordingExit final : public ProcessExit {
 public:
  void exitNow(int code) override {
    std::lock_guard lock(mutex_);
    codes_.push_back(code);
  }
  std::vector<int> codes() {
    std::lock_guard lock(mutex_);
    return codes_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> codes_;
};

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command line; fails the calling test (by exception) when it does not exit 0.
void runOrThrow(const std::string& command);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
std::string base64(const std::string& bytes);

// A CA and a server certificate for 127.0.0.1, made with openssl.
struct TestCertificates {
  explicit TestCertificates(const std::filesystem::path& dir);
  std::filesystem::path caFile, certFile, keyFile;
};

// A minisign key pair made with the minisign tool; signs files with it.
class MinisignKeys {
 public:
  explicit MinisignKeys(const std::filesystem::path& dir);
  // Base64 of the public-key file, as the build setting holds it.
  std::string publicKeyBase64() const;
  // Base64 of the signature file of `file`, as the manifest carries it.
  std::string sign(const std::filesystem::path& file, bool legacy = false) const;

 private:
  std::filesystem::path dir_, publicKey_, secretKey_;
};

struct Route {
  int status = 200;
  std::string body;
  std::string contentType = "application/octet-stream";
  bool chunked = false;  // no Content-Length
};

// An HTTPS server on a free loopback port answering GET from a table of routes.
class UpdateServer {
 public:
  UpdateServer(const TestCertificates& certificates);
  ~UpdateServer();
  void route(const std::string& path, Route route);
  std::string url(const std::string& path) const;
  // Accept headers seen per path, in order.
  std::vector<std::string> acceptHeaders(const std::string& path);

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, std::vector<std::string>> accepts_;
};

}  // namespace qimo::updater::testing
