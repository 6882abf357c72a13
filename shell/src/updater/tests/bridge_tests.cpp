// The updater's commands through the shell's real IPC registry, as the page calls them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "curl_http_client.h"
#include "ipc/registry.h"
#include "test_support.h"
#include "updater.h"
#include "updater/commands.h"

using namespace qimo;
using namespace qimo::updater;
using namespace qimo::updater::testing;
using nlohmann::json;

namespace {

// Drives the updater's commands through a real registry against an HTTPS server that the test runs
// itself, while the installer launch and the process exit go to recorders. publish() signs a
// package and routes it beside a manifest that names it; call() sends one command and hands back
// the messages up to its reply. The rid in the reply to updater_check is the handle that the later
// commands take, so a check has to come first. The members are built in declaration order: the
// keys and certificates need dir_, and the server and the client both need the certificates.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest()
      : certificates_(dir_.path()),
        keys_(dir_.path() / "keys"),
        server_(certificates_),
        http_(CurlHttpOptions{.ca_file = certificates_.ca_file.string()}) {
    UpdaterConfig config;
    config.endpoints = {server_.url("/latest.json")};
    config.public_key = keys_.public_key_base64();
    config.current_version = "1.0.1";
    register_commands(registry_, std::make_shared<Updater>(config, http_, launcher_, exit_));
  }

  // The signer is a parameter so that a test can sign with a key other than the configured one.
  // The signature is made over a file on disk that holds the same bytes as the route serves.
  void publish(const std::string& package, const MinisignKeys& signer) {
    write_file(dir_.path() / "package", package);
    const std::string signature = signer.sign(dir_.path() / "package");
    server_.route("/package", {200, package});
    json manifest = {
        {"version", "1.0.2"},
        {"platforms",
         {{"windows-x86_64-nsis", {{"url", server_.url("/package")}, {"signature", signature}}}}}};
    server_.route("/latest.json", {200, manifest.dump(), "application/json"});
  }

  // Calls a command and returns every message the page receives up to the call's reply.
  std::vector<json> call(const std::string& command, const json& args,
                         ipc::Caller caller = {ipc::kMainWindow, true}) {
    return page_.call(command, args, caller);
  }

  TempDir dir_;
  TestCertificates certificates_;
  MinisignKeys keys_;
  UpdateServer server_;
  CurlHttpClient http_;
  RecordingLauncher launcher_;
  RecordingExit exit_;
  ipc::Registry registry_;
  BridgeClient page_{registry_};
};

}  // namespace

TEST_F(BridgeTest, CheckThenDownloadAndInstallThroughTheRegistry) {
  const std::string installer = "#!/bin/sh\n" + std::string(40000, '#') + "\n";
  publish(installer, keys_);

  auto checked = call("updater_check", json::object());
  ASSERT_EQ(checked.size(), 1u);
  ASSERT_EQ(checked[0]["ok"], true) << checked[0].dump();
  const json offer = checked[0]["value"];
  EXPECT_EQ(offer["version"], "1.0.2");
  EXPECT_EQ(offer["currentVersion"], "1.0.1");

  auto installed = call("updater_download_and_install", {{"rid", offer["rid"]}, {"onEvent", 7}});
  // Four is the least possible: Started, one Progress, Finished and the reply. The reply comes
  // last, which puts Finished at size() - 2.
  ASSERT_GE(installed.size(), 4u);
  EXPECT_EQ(installed.front()["channel"], 7);
  EXPECT_EQ(installed.front()["message"]["event"], "Started");
  EXPECT_EQ(installed.front()["message"]["data"]["contentLength"], installer.size());
  EXPECT_EQ(installed[installed.size() - 2]["message"], json({{"event", "Finished"}}));
  EXPECT_EQ(installed.back()["kind"], "reply");
  EXPECT_EQ(installed.back()["ok"], true) << installed.back().dump();
  ASSERT_EQ(launcher_.launched().size(), 1u);
  // The recorder only notes the code, so the test process lives on and can still use the bridge
  // below.
  EXPECT_EQ(exit_.codes(), std::vector<int>{0});

  // The bridge's own close_resource drops the offered update.
  EXPECT_EQ(call("close_resource", {{"rid", offer["rid"]}}).back()["ok"], true);
  auto after_close = call("updater_install", {{"rid", offer["rid"]}});
  EXPECT_EQ(after_close.back()["ok"], false);
  EXPECT_NE(after_close.back()["error"].get<std::string>().find("invalid"), std::string::npos);
}

TEST_F(BridgeTest, RefusedOutsideTheMainWindowAndBadSignaturesRejected) {
  MinisignKeys other_keys(dir_.path() / "other-keys");
  publish("#!/bin/sh\n", other_keys);

  auto refused = call("updater_check", json::object(), {"other", true});
  EXPECT_EQ(refused.back()["ok"], false);
  // The main window's name alone is not enough: the same caller with its second field false is
  // refused too.
  EXPECT_EQ(call("updater_check", json::object(), {ipc::kMainWindow, false}).back()["ok"], false);

  // The check still offers the update, because the signature is judged at the download and not
  // when the manifest is read.
  const json offer = call("updater_check", json::object()).back()["value"];
  auto failed = call("updater_download_and_install", {{"rid", offer["rid"]}, {"onEvent", 1}});
  EXPECT_EQ(failed.back()["ok"], false);
  EXPECT_NE(failed.back()["error"].get<std::string>().find("signature"), std::string::npos);
  EXPECT_TRUE(launcher_.launched().empty());
  EXPECT_TRUE(exit_.codes().empty());
}
