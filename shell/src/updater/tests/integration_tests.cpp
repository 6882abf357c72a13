// The updater against real peers: an HTTPS update server on loopback with a throwaway certificate
// authority, packages signed by the minisign tool, and a child process that installs for real.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "curl_http_client.h"
#include "errors.h"
#include "minisign.h"
#include "test_support.h"
#include "updater/commands.h"
#include "updater_settings.h"

using namespace qimo::updater;
using namespace qimo::updater::testing;
using nlohmann::json;
namespace ipc = qimo::ipc;
namespace fs = std::filesystem;

namespace {

// The updater's own failures; anything else fails the test.
const auto error_of = &qimo::test_helpers::error_of<UpdaterError>;
// A command the shell refused through the bridge.
const auto rejectionOf = &qimo::test_helpers::error_of<BridgeRejection>;

// A fake installer: records its arguments, one per line, then ends.
std::string fake_installer(const fs::path& record) {
  // The shell's printf repeats its format for each argument, which gives one line per argument.
  // The output goes to a ".part" file that is renamed at the end, so a test that waits for the
  // record never reads one that is half written.
  std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".part' && mv '" +
                       record.string() + ".part' '" + record.string() + "'\n";
  // Large enough to arrive in several pieces.
  for (int i = 0; i < 800; ++i) script += "# padding line " + std::string(60, 'x') + "\n";
  // Each padding line has 15 + 60 + 1 = 76 bytes, so the 800 lines add 60,800 bytes to the script.
  return script;
}

// The folder, certificates and keys are made once and shared by the whole suite. The server, the
// client and the recorders belong to one test, since the framework builds a new fixture for each,
// so routes and recorded launches do not carry over.
class UpdaterIntegration : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    certificates_ = std::make_unique<TestCertificates>(dir_->path());
    keys_ = std::make_unique<MinisignKeys>(dir_->path() / "keys");
    other_keys_ = std::make_unique<MinisignKeys>(dir_->path() / "other-keys");
  }
  // Releases in the reverse order of SetUpTestSuite: the keys and certificates were created under
  // dir_, so the folder goes last.
  static void TearDownTestSuite() {
    other_keys_.reset();
    keys_.reset();
    certificates_.reset();
    dir_.reset();
  }

  void SetUp() override { server_ = std::make_unique<UpdateServer>(*certificates_); }

  // Serves `content` as a package at /packages/NAME and returns the Base64 of its signature file.
  std::string publish_package(const std::string& name, const std::string& content,
                              const MinisignKeys& keys, bool legacy = false, bool chunked = false) {
    // The file carries the package's name because the signature's default trusted comment names
    // the signed file, and the updater compares that name with the one in the package's URL. A
    // test that serves something else calls route() again afterwards, which leaves this signature
    // as it was.
    const fs::path file = dir_->path() / name;
    write_file(file, content);
    server_->route("/packages/" + name, {200, content, "application/octet-stream", chunked});
    return keys.sign(file, legacy);
  }

  void publish_manifest(const std::string& path, const std::string& version,
                        const std::string& package_name, const std::string& signature,
                        const std::string& key = "windows-x86_64-nsis") {
    // The date and the notes are fixed so that a test can compare them with what the page is
    // offered. The notes are not ASCII, which also takes UTF-8 text through the whole path.
    json manifest = {
        {"version", version},
        {"notes", "إصلاحات في شاشة الطلبات"},
        {"pub_date", "2026-12-15T09:30:00Z"},
        {"platforms",
         {{key, {{"url", server_->url("/packages/" + package_name)}, {"signature", signature}}}}}};
    server_->route(path, {200, manifest.dump(), "application/json"});
  }

  // Each call replaces http_ and so destroys the client that an earlier Updater was built on.
  // Finish with one updater before making the next.
  Updater make_updater(std::vector<std::string> endpoints, bool trust_test_authority = true,
                       const std::function<void(UpdaterConfig&)>& adjust = {}) {
    UpdaterConfig config;
    config.endpoints = std::move(endpoints);
    config.public_key = keys_->public_key_base64();
    config.current_version = "1.0.1";
    config.shell_arguments = {"--from-shell"};
    // Runs after the defaults are set, so a test can override any of them, and before the Updater
    // is built from the config.
    if (adjust) adjust(config);
    // Without ca_file the client keeps its default trust, which does not include the test's own
    // authority. Passing false therefore makes the server's certificate fail.
    http_ = std::make_unique<CurlHttpClient>(
        trust_test_authority ? CurlHttpOptions{.ca_file = certificates_->ca_file.string()}
                             : CurlHttpOptions{});
    return Updater(config, *http_, launcher_, exit_);
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<TestCertificates> certificates_;
  static inline std::unique_ptr<MinisignKeys> keys_, other_keys_;
  std::unique_ptr<UpdateServer> server_;
  std::unique_ptr<CurlHttpClient> http_;
  // Has to stand before launcher_ and exit_, whose initialisers take it. Both write to this one
  // list, which is what lets a test compare the order of a launch and an exit.
  std::shared_ptr<Timeline> timeline_ = std::make_shared<Timeline>();
  RecordingLauncher launcher_{timeline_};
  RecordingExit exit_{timeline_};
};

// The defaults stand for a run that went wrong: exit_code stays -1 when the child did not end by
// exiting, and backend stays 0 when no process id could be read, which stop_backend ignores.
struct ProbeRun {
  int exit_code = -1;
  std::vector<std::string> lines;
  pid_t backend = 0;
};

// Runs the probe program as a real child and waits for it, since the exit and the installer start
// cannot be real inside the test process. Its output, errors included, goes to a file that is then
// split into lines. The folder for the installer has to exist before the child starts.
ProbeRun run_probe(const std::string& endpoint, const fs::path& ca_file,
                   const std::string& public_key, const fs::path& work) {
  const fs::path output = work / "probe.out", backend_pid = work / "backend.pid",
                 temp_root = work / "tmp";
  fs::create_directories(temp_root);
  // The single quotes keep each path and 'two words' together as one argument. The last two
  // arguments stand for the shell's own, which the installer should receive again.
  const std::string command = std::string("'") + QIMO_UPDATER_PROBE + "' '" + endpoint + "' '" +
                              ca_file.string() + "' '" + public_key + "' '" + temp_root.string() +
                              "' '" + backend_pid.string() + "' --minimized 'two words' > '" +
                              output.string() + "' 2>&1";
  ProbeRun run;
  const int status = std::system(command.c_str());
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream lines(output);
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  std::ifstream(backend_pid) >> run.backend;
  return run;
}

// The prefix "event 9 " is eight characters long, so substr(8) leaves just the JSON: the line
// `event 9 {"event":"Finished"}` yields `{"event":"Finished"}`. Other lines, such as "backend
// ended", are skipped.
std::vector<json> events_of(const std::vector<std::string>& lines) {
  std::vector<json> events;
  for (const auto& line : lines)
    if (line.starts_with("event 9 ")) events.push_back(json::parse(line.substr(8)));
  return events;
}

// Started first, then Progress pieces adding up to the package, then Finished.
void expect_ordered_progress(const std::vector<json>& events,
                             std::optional<std::uint64_t> content_length, std::uint64_t size) {
  // Four means Started, Finished and at least two Progress events, so a package that arrives in a
  // single piece fails here. The assertion leaves only this helper; the calling test goes on.
  ASSERT_GE(events.size(), 4u) << "expected several progress pieces";
  EXPECT_EQ(events.front()["event"], "Started");
  // With no length from the server the field has to be absent altogether, not zero or null.
  if (content_length)
    EXPECT_EQ(events.front()["data"]["contentLength"], *content_length);
  else
    EXPECT_FALSE(events.front()["data"].contains("contentLength"));
  std::uint64_t received = 0;
  // Leaves out the first and the last event: with six events, i runs from 1 to 4.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, size);
  EXPECT_EQ(events.back(), json({{"event", "Finished"}}));
}

// The installer runs in a session of its own and outlives the probe, so there is no child to wait
// for and the file is polled instead: 200 rounds of 50 ms, about ten seconds at most.
bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

// The guard matters because kill() with 0 would signal the test's own process group, and with -1
// nearly every process it may reach.
void stop_backend(pid_t pid) {
  if (pid > 0) ::kill(pid, SIGTERM);
}

}  // namespace

TEST_F(UpdaterIntegration, ChildShellFindsDownloadsVerifiesInstallsAndExitsZero) {
  TempDir work;
  const fs::path record = work.path() / "installer-args.txt";
  const std::string installer = fake_installer(record);
  const std::string signature = publish_package("setup-1.0.2", installer, *keys_);
  publish_manifest("/desktop/latest.json", "1.0.2", "setup-1.0.2", signature);

  ProbeRun run = run_probe(server_->url("/desktop/latest.json"), certificates_->ca_file,
                           keys_->public_key_base64(), work.path());
  EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.lines);
  ASSERT_FALSE(run.lines.empty());
  // The first line is a six-character prefix followed by the offer as JSON.
  const json offered = json::parse(run.lines.front().substr(6));
  EXPECT_EQ(offered["currentVersion"], "1.0.1");
  EXPECT_EQ(offered["version"], "1.0.2");
  EXPECT_EQ(offered["date"], "2026-12-15T09:30:00Z");
  EXPECT_EQ(offered["body"], "إصلاحات في شاشة الطلبات");
  EXPECT_EQ(offered["rawJson"]["platforms"].size(), 1u);
  EXPECT_TRUE(offered["rid"].is_number_integer());
  expect_ordered_progress(events_of(run.lines), installer.size(), installer.size());

  ASSERT_TRUE(wait_for_file(record)) << "the installer was not started";
  // The installer's own switches come first, then the shell's arguments after /ARGS. "two words"
  // on one line shows that it was passed on as one argument and not split at the space.
  EXPECT_EQ(read_file(record), "/P\n/R\n/UPDATE\n/ARGS\n--minimized\ntwo words\n");
  // The backend service ended after the last progress message and before the installer started.
  const auto ended = std::find(run.lines.begin(), run.lines.end(), "backend ended");
  ASSERT_NE(ended, run.lines.end()) << "the backend service must end before the installer starts";
  // Compares the line directly before, so a Progress event or other output between Finished and
  // the end of the backend would fail the test.
  EXPECT_EQ(*std::prev(ended), R"(event 9 {"event":"Finished"})");
  // Signal 0 delivers nothing and only asks whether the process exists. An ended child that nobody
  // has waited for still exists, so this also needs the backend to have been reaped.
  EXPECT_NE(::kill(run.backend, 0), 0) << "the backend service still runs";

  // Written once, into a folder only this user can enter.
  std::vector<fs::path> folders(fs::directory_iterator(work.path() / "tmp"), {});
  // A second folder would mean that the installer had been written more than once.
  ASSERT_EQ(folders.size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(folders[0].c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(read_file(folders[0] / "qimo-erp-update-setup"), installer);

  EXPECT_EQ(server_->accept_headers("/desktop/latest.json"),
            std::vector<std::string>{"application/json"});
  EXPECT_EQ(server_->accept_headers("/packages/setup-1.0.2"),
            std::vector<std::string>{"application/octet-stream"});
}

TEST_F(UpdaterIntegration, ChildShellRefusesBadlySignedPackagesAndStartsNothing) {
  // Each case breaks the signature in its own way: a sound signature from the wrong key, content
  // changed after signing, and a signature cut short. All three have to end in the same kind of
  // error, with nothing written or started.
  struct Case {
    const char* package;
    const MinisignKeys* signer;
    bool flip_byte;
    bool truncate_signature;
  } cases[] = {
      {"signed-with-another-key", other_keys_.get(), false, false},
      {"flipped-byte", keys_.get(), true, false},
      {"truncated-signature", keys_.get(), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    TempDir work;
    const fs::path record = work.path() / "installer-args.txt";
    const std::string content = fake_installer(record);
    std::string signature = publish_package(c.package, content, *c.signer);
    if (c.flip_byte) {
      // Flips one bit in the middle and replaces the route after the original was signed. The
      // length stays the same, so the size cannot give the change away and only the signature
      // check can.
      std::string served = content;
      served[served.size() / 2] ^= 0x01;
      server_->route(std::string("/packages/") + c.package, {200, served});
    }
    if (c.truncate_signature) signature.resize(signature.size() / 2);
    publish_manifest("/latest.json", "1.0.2", c.package, signature);

    ProbeRun run = run_probe(server_->url("/latest.json"), certificates_->ca_file,
                             keys_->public_key_base64(), work.path());
    // A refused package never gets as far as the step that ends the backend, so the process would
    // outlive the test if it were not stopped here.
    stop_backend(run.backend);
    EXPECT_EQ(run.exit_code, 1);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_TRUE(run.lines.back().starts_with("error ")) << run.lines.back();
    EXPECT_NE(run.lines.back().find("signature"), std::string::npos) << run.lines.back();
    // An installer started by mistake would run detached and leave its record a little later.
    // Checking at once could miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record)) << "nothing may be started";
    // The signature is checked on the bytes in memory, before the launcher is asked to write them,
    // so not even the private folder may exist.
    EXPECT_TRUE(fs::is_empty(work.path() / "tmp")) << "nothing may be written";
  }
}

TEST_F(UpdaterIntegration, DownloadWithoutContentLengthAndLegacySignatures) {
  // The "#!" at the start is what makes this count as an installer, and the 70,000 filler bytes
  // make it arrive in several pieces.
  const std::string content = "#!/bin/sh\n" + std::string(70000, '#') + "\n";
  const std::string signature =
      publish_package("chunked", content, *keys_, /*legacy=*/true, /*chunked=*/true);
  publish_manifest("/latest.json", "1.0.2", "chunked", signature);
  Updater updater = make_updater({server_->url("/latest.json")});

  auto update = updater.check();
  ASSERT_TRUE(update);
  std::vector<json> events;
  // Download and install are called one by one here, so the package can be examined between them.
  // Nothing has been launched until install() is given it.
  VerifiedPackage package = updater.download(
      *update, [&](const DownloadEvent& e) { events.push_back(progress_message(e)); });
  expect_ordered_progress(events, std::nullopt, content.size());
  EXPECT_EQ(package.installer().bytes, std::vector<std::uint8_t>(content.begin(), content.end()));

  updater.install(*update, package);
  ASSERT_EQ(launcher_.launched().size(), 1u);
  // The second half of the recorded pair holds the shell's arguments, which make_updater put into
  // the config.
  EXPECT_EQ(launcher_.launched()[0].second, std::vector<std::string>{"--from-shell"});
  EXPECT_EQ(exit_.codes(), std::vector<int>{0});
}

TEST_F(UpdaterIntegration, NoUpdateOffered) {
  const std::string signature = publish_package("p", "#!/bin/sh\n", *keys_);
  Updater updater = make_updater({server_->url("/latest.json")});

  // Status 204 is the server's way to say that there is nothing newer; it has no body to parse.
  server_->route("/latest.json", {204, ""});
  EXPECT_FALSE(updater.check());
  // None of these is newer than the running 1.0.1: the same version, a pre-release of it, which
  // sorts before the release, an older one, and the same again with a leading "v" that does not
  // count in the comparison.
  for (const char* version : {"1.0.1", "1.0.1-rc.2", "1.0.0", "v1.0.1"}) {
    publish_manifest("/latest.json", version, "p", signature);
    EXPECT_FALSE(updater.check()) << version;
  }
  // The key without the installer suffix serves as a fallback for the same platform. The "v" is
  // ignored when comparing but kept in the version that is reported.
  publish_manifest("/latest.json", "v1.0.2", "p", signature, "windows-x86_64");
  auto update = updater.check();
  ASSERT_TRUE(update);
  EXPECT_EQ(update->version, "v1.0.2");

  // A platforms object without this system's package is an error, newer or not.
  for (const char* version : {"1.0.0", "1.0.2"}) {
    publish_manifest("/latest.json", version, "p", signature, "linux-x86_64");
    EXPECT_TRUE(error_of([&] { updater.check(); }).starts_with("None of the fallback platforms"))
        << version;
  }
}

TEST_F(UpdaterIntegration, EndpointsAreTriedInOrder) {
  const std::string signature = publish_package("p", "#!/bin/sh\n", *keys_);
  publish_manifest("/good.json", "1.0.2", "p", signature);
  server_->route("/broken.json", {500, "oops", "text/plain"});
  server_->route("/not-json.json", {200, "<html>", "text/html"});
  // Nothing is expected to listen on port 1 of the loopback, so the connection fails at once,
  // without a server's answer.
  const std::string refused = "https://127.0.0.1:1/latest.json";

  // An error status and a failed connection both let the check move on to the next endpoint.
  EXPECT_TRUE(make_updater({server_->url("/broken.json"), server_->url("/good.json")}).check());
  EXPECT_TRUE(make_updater({refused, server_->url("/good.json")}).check());
  EXPECT_EQ(error_of([&] { make_updater({server_->url("/broken.json")}).check(); }),
            "Could not fetch a valid release JSON from the remote");
  // The transport error of the first endpoint is still reported although the last one did answer,
  // with status 500. It names the address that failed, which the general text above does not.
  EXPECT_NE(error_of([&] {
              make_updater({refused, server_->url("/broken.json")}).check();
            }).find(refused),
            std::string::npos);
  // A successful status with a body that is not JSON gets its own message instead of the general
  // one about fetching.
  EXPECT_EQ(error_of([&] { make_updater({server_->url("/not-json.json")}).check(); }),
            "the updater response is not a JSON object");
}

TEST_F(UpdaterIntegration, InsecureTransportIsRefused) {
  // Nothing listens there either, yet the error is about the protocol, so the scheme is judged
  // before any connection is tried.
  EXPECT_EQ(error_of([&] { make_updater({"http://127.0.0.1:1/latest.json"}).check(); }),
            "The configured updater endpoint must use a secure protocol like `https`.");
  // The test authority is not trusted by default: certificate checks stay on.
  server_->route("/latest.json", {204, ""});
  EXPECT_NE(error_of([&] {
              make_updater({server_->url("/latest.json")}, false).check();
            }).find("certificate"),
            std::string::npos);
}

// Host names are always checked: a certificate from a trusted authority, served
// from this very address, is refused when it was made out to another name.
TEST_F(UpdaterIntegration, ACertificateForAnotherNameIsRefused) {
  // This certificate comes from the same authority as the usual one and differs in the name it was
  // made out to.
  UpdateServer otherName(certificates_->otherNameCertFile, certificates_->otherNameKeyFile);
  otherName.route("/latest.json", {204, ""});
  server_->route("/latest.json", {204, ""});
  // The control case: an empty text means that nothing was thrown. With the same trust the
  // ordinary server is accepted, so the failure below can only come from the name.
  EXPECT_EQ(error_of([&] { make_updater({server_->url("/latest.json")}).check(); }), "");
  const std::string error =
      error_of([&] { make_updater({otherName.url("/latest.json")}).check(); });
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
}

// The configuration every shell executable carries: the installation's endpoint, and its key,
// which reads as a minisign public key (a package signed with another key is refused for its key,
// not for a key that cannot be read).
TEST_F(UpdaterIntegration, TheBuiltInEndpointAndKeyLoad) {
  // Reads the QIMO_ lines of the build settings and splits each at its first "=", so a Base64
  // value that ends in "=" padding stays whole. A missing setting makes at() throw below, which
  // fails the test.
  std::map<std::string, std::string> settings;
  std::istringstream lines(read_file(QIMO_BUILD_ENV));
  for (std::string line; std::getline(lines, line);) {
    if (const auto equals = line.find('=');
        line.starts_with("QIMO_") && equals != std::string::npos)
      settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  const UpdaterConfig config = built_in_updater_config({"--from-shell"});
  EXPECT_EQ(config.endpoints, std::vector<std::string>{settings.at("QIMO_UPDATE_ENDPOINT")});
  EXPECT_TRUE(config.endpoints.at(0).starts_with("https://"));
  EXPECT_EQ(config.public_key, settings.at("QIMO_UPDATE_PUBKEY"));
  EXPECT_EQ(config.current_version, settings.at("QIMO_VERSION"));

  // Signed with the suite's throwaway key, which cannot match the built-in one. Getting as far as
  // comparing the two keys requires that the built-in key was read.
  const fs::path package = dir_->path() / "built-in-key.bin";
  write_file(package, "package bytes");
  const std::string bytes = read_file(package);
  EXPECT_EQ(error_of([&] {
              verify_minisign(
                  config.public_key, keys_->sign(package),
                  std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            }),
            "The signature was made with another key than the configured pubkey");
}

TEST_F(UpdaterIntegration, CommandsThroughTheirHandlers) {
  const std::string signature = publish_package("p", "#!/bin/sh\n", *other_keys_);
  publish_manifest("/latest.json", "1.0.2", "p", signature);
  ipc::Registry registry;
  register_commands(registry,
                    std::make_shared<Updater>(make_updater({server_->url("/latest.json")})));
  BridgeClient page(registry);
  // A reference to the client's own list, so it shows the events of later calls too, and clearing
  // it empties the client's list.
  std::vector<json>& sent = page.events;

  const json update = page.value("updater_check", json::object());
  const json rid = update["rid"];
  // The rid is known but has no verified package yet, which is a different refusal from the
  // "invalid" one at the end of this test.
  EXPECT_NE(rejectionOf([&] {
              page.value("updater_install", {{"rid", rid}});
            }).find("not been downloaded"),
            std::string::npos);
  // The failed download leaves the offer in place: the same rid is used for another download
  // further down.
  EXPECT_NE(rejectionOf([&] {
              page.value("updater_download_and_install", {{"rid", rid}, {"onEvent", 4}});
            }).find("signature"),
            std::string::npos);
  EXPECT_TRUE(launcher_.launched().empty());
  EXPECT_TRUE(exit_.codes().empty());
  ASSERT_FALSE(sent.empty());
  // The channel is the number passed as onEvent. Events do arrive before the signature is judged,
  // since that needs the whole package.
  EXPECT_EQ(sent.front()["channel"], 4);
  // A refused package never reaches "Finished", which the page shows as installed.
  for (const auto& message : sent) EXPECT_NE(message["message"]["event"], "Finished");

  server_->route("/packages/p", {404, ""});
  sent.clear();
  EXPECT_EQ(rejectionOf([&] {
              page.value("updater_download", {{"rid", rid}, {"onEvent", 4}});
            }),
            "Download request failed with status: 404");
  // The status is looked at before any event goes out, so a refused request does not even send
  // Started.
  EXPECT_TRUE(sent.empty());

  // Closing drops the offer, and the next install no longer finds the rid.
  EXPECT_TRUE(page.value("close_resource", {{"rid", rid}}).is_null());
  EXPECT_NE(rejectionOf([&] {
              page.value("updater_install", {{"rid", rid}});
            }).find("invalid"),
            std::string::npos);
}

namespace {

// The manifest with a value nested `levels` deep beside its fields.
std::string nested_manifest(size_t levels) {
  // The surrounding object is a level of its own, so 63 arrays make a depth of 64. The url and
  // signature stand at the top here, a form the updater accepts as well as the platforms object.
  return R"({"version":"1.0.2","url":"https://127.0.0.1/p","signature":"s","extra":)" +
         std::string(levels, '[') + std::string(levels, ']') + "}";
}

// A text with every run of digits (ports, milliseconds, byte counts, versions) made one "0".
std::string without_numbers(const std::string& text) {
  // Makes two messages comparable when only their figures differ: "1.0.2" becomes "0.0.0" and
  // "after 1500 ms" becomes "after 0 ms".
  return std::regex_replace(text, std::regex("[0-9]+"), "0");
}

// The texts the page sorts by (beside its update routine): each group's cases as the shell wrote
// them once, by case name.
std::map<std::string, std::string> recorded_texts(const std::string& group) {
  // A group or field that is not in the file makes at() throw, so a damaged recording fails the
  // test instead of comparing against nothing.
  const json recorded = json::parse(read_file(QIMO_SHELL_ERROR_TEXTS));
  std::map<std::string, std::string> texts;
  for (const auto& entry : recorded.at(group)) texts[entry.at("case")] = entry.at("text");
  return texts;
}

}  // namespace

TEST_F(UpdaterIntegration, DeeplyNestedManifestsAreRefusedAndTheUpdaterGoesOn) {
  server_->route("/deep.json", {200, nested_manifest(100'000), "application/json"});
  // A bare array is not an object either, yet the error expected below is the one about depth. The
  // nesting is therefore judged before the kind of the outermost value.
  server_->route("/deep-array.json",
                 {200, std::string(100'000, '[') + std::string(100'000, ']'), "application/json"});
  for (const char* path : {"/deep.json", "/deep-array.json"}) {
    EXPECT_EQ(error_of([&] { make_updater({server_->url(path)}).check(); }),
              "the updater response is nested deeper than 64 levels")
        << path;
  }
  // At the limit it still reads.
  const std::string signature = publish_package("p", "#!/bin/sh\n", *keys_);
  // 63 arrays inside the object add up to exactly 64 levels, the deepest that is accepted.
  server_->route("/deep.json", {200, nested_manifest(63), "application/json"});
  EXPECT_TRUE(make_updater({server_->url("/deep.json")}).check());
}

TEST_F(UpdaterIntegration, OversizedStalledAndEndlessDownloadsFailWithTheTransportsWords) {
  // 10 + 100,000 + 1 = 100,011 bytes, well over the cap of 65,536 set below. The stalled and the
  // slow case cut it to 50,000 and 60,000 bytes, which stay under the cap, so there the time
  // limits end the transfer.
  const std::string content = "#!/bin/sh\n" + std::string(100'000, '#') + "\n";
  const std::map<std::string, std::string> recorded = recorded_texts("network");
  struct Case {
    const char* name;
    Route route;
    const char* expected;  // in the error
    // Generous by default, so that the size cap or the stall limit acts first. Only the last case
    // shortens it.
    std::chrono::milliseconds overall = std::chrono::seconds(20);
  } cases[] = {
      {"package larger than the cap", {200, content}, "larger than the limit of 65536 bytes"},
      {"package larger than the cap, no length",
       {200, content, "application/octet-stream", true},
       "larger than the limit of 65536 bytes"},
      {"server stalls mid-body",
       {200, content.substr(0, 50'000), "application/octet-stream", false, 20'000},
       "Operation too slow"},
      // Bytes keep coming, too slowly to ever finish.
      {"transfer longer than the overall time-out",
       {200, content.substr(0, 60'000), "application/octet-stream", false, std::nullopt,
        std::chrono::milliseconds(40)},
       "Operation timed out",
       std::chrono::milliseconds(1500)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Signs the very body that is served, so the signature gives no reason to fail.
    // publish_package also sets a plain route, which the next line has to replace with the case's
    // own.
    const std::string signature = publish_package("big", c.route.body, *keys_);
    server_->route("/packages/big", c.route);
    publish_manifest("/latest.json", "1.0.2", "big", signature);
    Updater updater =
        make_updater({server_->url("/latest.json")}, true, [&](UpdaterConfig& config) {
          // 64 * 1024 = 65,536, the figure that the expected error names.
          config.max_package_bytes = 64 * 1024;
          config.stall_timeout = std::chrono::seconds(1);
          config.package_timeout = c.overall;
        });
    auto update = updater.check();
    ASSERT_TRUE(update);
    std::vector<json> events;
    const std::string error = error_of([&] {
      updater.download_and_install(
          *update, [&](const DownloadEvent& e) { events.push_back(progress_message(e)); });
    });
    // The fragment proves the cause, and the comparison after it covers the whole sentence with
    // its figures levelled. A case without a recorded text compares with an empty string and
    // fails.
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(without_numbers(error),
              without_numbers(recorded.contains(c.name) ? recorded.at(c.name) : ""))
        << error;
    for (const auto& event : events) EXPECT_NE(event["event"], "Finished");
    // Neither the launcher nor the exit was reached: the transfer has to succeed before anything
    // is prepared.
    EXPECT_TRUE(timeline_->entries().empty());
  }
}

TEST_F(UpdaterIntegration, ConnectionFailuresCarryTheTransportsWords) {
  const std::map<std::string, std::string> network = recorded_texts("network"),
                                           certificate = recorded_texts("certificate");
  // A plain HTTP server where the update server's TLS is expected.
  struct PlainServer {
    // The members are set up in this order on purpose: the port is bound and known before the
    // thread begins to serve it.
    httplib::Server server;
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread{[this] { server.listen_after_bind(); }};
    // stop() makes listen_after_bind return; without it, join() would wait forever.
    ~PlainServer() {
      server.stop();
      thread.join();
    }
  } plain;
  const int plain_port = plain.port;
  server_->route("/latest.json", {204, ""});
  // Each case refers to one of the two maps above instead of copying it. The host under ".invalid"
  // uses a name ending reserved for names that never resolve, so the lookup fails on any network.
  struct Case {
    std::string name, endpoint;
    bool trusted;
    const std::map<std::string, std::string>& group;
  } cases[] = {
      {"unknown host", "https://updates.invalid/latest.json", true, network},
      {"nothing listening", "https://127.0.0.1:1/latest.json", true, network},
      {"no TLS on the port", "https://127.0.0.1:" + std::to_string(plain_port) + "/latest.json",
       true, network},
      {"untrusted certificate", server_->url("/latest.json"), false, certificate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An untrusted case builds its client without the test's authority, while the server and its
    // route are the same as for a trusted one.
    const std::string error = error_of([&] { make_updater({c.endpoint}, c.trusted).check(); });
    EXPECT_EQ(without_numbers(error),
              without_numbers(c.group.contains(c.name) ? c.group.at(c.name) : ""))
        << error;
  }
}

TEST_F(UpdaterIntegration, TrustedCommentNamingAFileMustNameThePackage) {
  const std::string content = "#!/bin/sh\necho 1.0.2\n";
  // The same bytes under another name. A signature made over this file fits the package's content,
  // so only the file name in its trusted comment can tell the two apart.
  const fs::path older = dir_->path() / "setup-1.0.1";
  write_file(older, content);
  struct Case {
    const char* name;
    std::string signature;
    bool accepted;
  } cases[] = {
      {"names this package", publish_package("setup-1.0.2", content, *keys_), true},
      {"names another file", keys_->sign(older), false},
      {"names no file", keys_->sign(older, false, "QIMO ERP release"), true},
      {"legacy, names this package", publish_package("setup-1.0.2", content, *keys_, true), true},
  };
  // All cases share this package; just the signature in the manifest changes from one to the next.
  server_->route("/packages/setup-1.0.2", {200, content});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish_manifest("/latest.json", "1.0.2", "setup-1.0.2", c.signature);
    Updater updater = make_updater({server_->url("/latest.json")});
    auto update = updater.check();
    ASSERT_TRUE(update);
    const std::string error =
        error_of([&] { updater.download(*update, [](const DownloadEvent&) {}); });
    // A comment that names no file is accepted: the name is compared only when the comment states
    // one.
    if (c.accepted) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error,
                "The signature was made for the file `setup-1.0.1`, not for the package "
                "`setup-1.0.2`");
    }
  }
}

TEST_F(UpdaterIntegration, AVersionBoundByTheSignatureMustBeTheOfferedOne) {
  // Signed as the release tooling does: the version beside the file name.
  const std::string content = "#!/bin/sh\necho 1.0.2\n";
  const fs::path package = dir_->path() / "setup-1.0.2";
  write_file(package, content);
  server_->route("/packages/setup-1.0.2", {200, content});
  // Replaces the signing tool's default trusted comment with tab-separated fields that include the
  // version. The plain sign() in the last case leaves the version out, and such a package is still
  // accepted.
  auto signed_as = [&](const std::string& version) {
    return keys_->sign(package, false,
                       "timestamp:1797371585\tfile:setup-1.0.2\tversion:" + version);
  };
  struct Case {
    const char* name;
    std::string manifest_version;
    std::string signature;
    bool offered;
    std::string error;  // empty when installed
  } cases[] = {
      {"bound and matching", "1.0.2", signed_as("1.0.2"), true, ""},
      {"bound and different (an old package under a newer manifest)", "9.9.9", signed_as("1.0.2"),
       true, "The signature binds version 1.0.2, not the offered version 9.9.9"},
      {"bound, matching, not newer than the running one", "1.0.1", signed_as("1.0.1"), false, ""},
      {"unbound and newer", "1.0.2", keys_->sign(package), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish_manifest("/latest.json", c.manifest_version, "setup-1.0.2", c.signature);
    Updater updater = make_updater({server_->url("/latest.json")});
    auto update = updater.check();
    ASSERT_EQ(static_cast<bool>(update), c.offered);
    // When the manifest's version is not newer there is no offer, and the signature is never
    // consulted. The 9.9.9 case does get an offer and fails at the download: the bytes and the
    // signature fit each other, but the signed version is 1.0.2.
    if (!update) continue;
    const std::string error =
        error_of([&] { updater.download(*update, [](const DownloadEvent&) {}); });
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(UpdaterIntegration, FinishedOnlyForAVerifiedInstallerReadyToStart) {
  auto updater = std::make_shared<Updater>(make_updater({server_->url("/latest.json")}));
  // Puts the end of the backend on the same list as the launcher, the exit and the page's events,
  // so that one comparison covers the order of all of them.
  updater->set_before_installer_starts([this] { timeline_->add("backend ended"); });
  ipc::Registry registry;
  register_commands(registry, updater);
  // Only channel messages are noted; replies carry no event name to add.
  BridgeClient page(registry, [this](const json& message) {
    if (message["kind"] == "channel")
      timeline_->add(message["message"]["event"].get<std::string>());
  });
  // The last `count` entries, or all of them when there are fewer: with 12 entries and a count of
  // 5 the copy starts at index 7. Without the min() the start would lie before the beginning of
  // the list.
  const auto last_steps = [this](size_t count) {
    const std::vector<std::string> all = timeline_->entries();
    return std::vector<std::string>(
        all.end() - static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end());
  };

  // Signed, but no installer: an error, and nothing before it said the download was through.
  publish_manifest("/latest.json", "1.0.2", "notes",
                   publish_package("notes", "release notes, not a program\n", *keys_));
  // The package is properly signed but is not a program, so its signature passes and its content
  // is what gets refused. Both commands have to hold Finished back until that is known.
  for (const char* command : {"updater_download_and_install", "updater_download"}) {
    SCOPED_TRACE(command);
    const json rid = page.value("updater_check", json::object())["rid"];
    EXPECT_EQ(rejectionOf([&] {
                page.value(command, {{"rid", rid}, {"onEvent", 1}});
              }),
              "the update package is neither an installer nor an archive holding one");
    // The timeline is not cleared between the rounds, so the second round also covers the first.
    const std::vector<std::string> steps = timeline_->entries();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "Finished"), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "prepared"), 0);
  }
  EXPECT_TRUE(exit_.codes().empty());

  // An installer: written, then Finished, then the backend ends, then the installer starts.
  publish_manifest("/latest.json", "1.0.2", "setup",
                   publish_package("setup", "#!/bin/sh\n" + std::string(40'000, '#'), *keys_));
  // The manifest has changed, so a new check is needed; the earlier rids still stand for the
  // refused package.
  const json rid = page.value("updater_check", json::object())["rid"];
  page.value("updater_download_and_install", {{"rid", rid}, {"onEvent", 1}});
  // Only the end is compared, because the number of Progress entries before it can vary. Finished
  // comes after "prepared", when the installer is already written, and the backend ends just
  // before the start, so a package that cannot be prepared leaves it running.
  EXPECT_EQ(last_steps(5), (std::vector<std::string>{"prepared", "Finished", "backend ended",
                                                     "started", "exit 0"}));
}
