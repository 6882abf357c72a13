/*
 * Exposes the updater to the page as four bridge commands, each call running on a detached thread
 * that resolves or rejects it. A check stores the update it found in the resource table and
 * returns its `rid`; the other commands look the update up by that id and hold its mutex while
 * they work. A separate install needs the package left by an earlier download of the same `rid`,
 * while the combined command does both steps in one call. The code also builds the shell's
 * updater, which reads the test configuration at that moment, so any replacement must be set
 * before.
 */
#include "updater/commands.h"

#include <limits>
#include <mutex>
#include <thread>

#include "curl_http_client.h"
#include "errors.h"
#include "ipc/registry.h"
#include "platform_installer_launcher.h"
#include "updater_settings.h"

namespace qimo::updater {
namespace {

using nlohmann::json;

// An update offered to the page and what its download produced, held in the bridge's resource
// table; one download or install of it at a time.
struct OfferedUpdate final : ipc::Resource {
  explicit OfferedUpdate(Update update) : update(std::move(update)) {}
  Update update;
  std::mutex mutex;
  std::optional<VerifiedPackage> package;
};

// A missing name, arguments that are no object, and a fraction such as 1.5 all end in the same
// error, whose text reaches the page as the rejection.
std::int64_t integer_argument(const json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_number_integer())
    throw UpdaterError(std::string("invalid args: `") + name + "` must be an integer");
  return args[name].get<std::int64_t>();
}

// Absent text becomes JSON null, so the key is present in the record either way.
json optional_text(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

std::shared_ptr<OfferedUpdate> offered_update(const ipc::Call& call) {
  const std::int64_t rid = integer_argument(call.args(), "rid");
  std::shared_ptr<OfferedUpdate> found;
  // The range is tested before narrowing to 32 bits: 4294967297 would otherwise turn into 1 and
  // could find another resource.
  if (rid > 0 && rid <= std::numeric_limits<std::uint32_t>::max())
    found = call.resources().get_as<OfferedUpdate>(static_cast<std::uint32_t>(rid));
  if (!found) throw UpdaterError("resource id " + std::to_string(rid) + " is invalid");
  return found;
}

// Where download events go: the channel the page passed as `onEvent`.
std::function<void(const DownloadEvent&)> progress_channel(const ipc::Call& call) {
  const ipc::Channel channel = call.channel("onEvent");
  if (!channel.valid()) throw UpdaterError("invalid args: `onEvent` must be an integer");
  return [channel](const DownloadEvent& event) { channel.send(progress_message(event)); };
}

// Resolves with null when there is no update, otherwise with a record whose `rid` the other
// commands need.
json check(Updater& updater, const ipc::Call& call) {
  std::optional<Update> update = updater.check(check_options_from(call.args()));
  if (!update) return nullptr;
  json record = {{"currentVersion", update->current_version},
                 {"version", update->version},
                 {"date", optional_text(update->date)},
                 {"body", optional_text(update->body)}};
  // Handed over, not copied: the offered update keeps no use for it.
  record["rawJson"] = std::move(update->raw_json);
  // This has to stay the last use of `update`: its fields are moved into the table here, after the
  // record took its copies.
  record["rid"] = call.resources().add(std::make_shared<OfferedUpdate>(std::move(*update)));
  return record;
}

json download(Updater& updater, const ipc::Call& call) {
  auto offered = offered_update(call);
  const auto send = progress_channel(call);
  // The arguments are checked before locking, so a bad call fails at once instead of waiting for a
  // running download.
  std::lock_guard lock(offered->mutex);
  // The old package goes first; if the new download throws, a later install finds none rather than
  // the earlier one.
  offered->package.reset();
  offered->package = updater.download(offered->update, send);
  return nullptr;
}

json install(Updater& updater, const ipc::Call& call) {
  auto offered = offered_update(call);
  std::lock_guard lock(offered->mutex);
  // Holds after a failed download as well as before the first one.
  if (!offered->package) throw UpdaterError("the update has not been downloaded and verified yet");
  updater.install(offered->update, *offered->package);
  return nullptr;
}

json download_and_install(Updater& updater, const ipc::Call& call) {
  auto offered = offered_update(call);
  const auto send = progress_channel(call);
  std::lock_guard lock(offered->mutex);
  // Neither reads nor fills `package`, so a separate install afterwards still needs its own
  // download.
  updater.download_and_install(offered->update, send);
  return nullptr;
}

using Command = json (*)(Updater&, const ipc::Call&);

TestConfig& test_config() {
  static TestConfig config;
  return config;
}

// The transfers, install step and exit the shell's updater uses, kept alive with it.
struct ShellUpdater {
  // Members are built in this order and destroyed in reverse: the three services exist before the
  // updater receives them and outlast it.
  CurlHttpClient http;
  PlatformInstallerLauncher launcher;
  ImmediateProcessExit exit;
  Updater updater;

  static UpdaterConfig config() {
    UpdaterConfig config = built_in_updater_config(own_arguments());
    // Each field replaces its built-in value on its own; a test endpoint takes the place of the
    // whole list.
    if (test_config().endpoint) config.endpoints = {*test_config().endpoint};
    if (test_config().public_key) config.public_key = *test_config().public_key;
    return config;
  }
  ShellUpdater()
      : http(CurlHttpOptions{.ca_file = test_config().ca_file}),
        updater(config(), http, launcher, exit) {}
};

}  // namespace

json progress_message(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::Started: {
      json data = json::object();
      // Without a known length, `data` stays an empty object: {"event":"Started","data":{}}.
      if (event.content_length) data["contentLength"] = *event.content_length;
      return {{"event", "Started"}, {"data", data}};
    }
    case DownloadEvent::Kind::Progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
    case DownloadEvent::Kind::Finished:
      break;
  }
  return {{"event", "Finished"}};
}

CheckOptions check_options_from(const json& args) {
  CheckOptions options;
  // Arguments that are no object give the defaults, and a null value counts as absent. A value of
  // the wrong type throws, naming the argument.
  if (!args.is_object()) return options;
  if (auto it = args.find("headers"); it != args.end() && !it->is_null()) {
    if (!it->is_object()) throw UpdaterError("invalid args: `headers` must be an object");
    for (const auto& [name, value] : it->items()) {
      if (!value.is_string())
        throw UpdaterError("invalid args: header `" + name + "` must be a string");
      options.headers.emplace_back(name, value.get<std::string>());
    }
  }
  if (auto it = args.find("timeout"); it != args.end() && !it->is_null()) {
    if (!it->is_number_unsigned() && !it->is_number_integer())
      throw UpdaterError("invalid args: `timeout` must be a number of milliseconds");
    // A `timeout` of 30000 means 30 seconds.
    options.timeout = std::chrono::milliseconds(it->get<std::int64_t>());
  }
  if (auto it = args.find("proxy"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) throw UpdaterError("invalid args: `proxy` must be a string");
    options.proxy = it->get<std::string>();
  }
  if (auto it = args.find("target"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) throw UpdaterError("invalid args: `target` must be a string");
    options.target = it->get<std::string>();
  }
  return options;
}

void register_commands(ipc::Registry& registry, std::shared_ptr<Updater> updater) {
  const std::pair<const char*, Command> commands[] = {
      {"updater_check", &check},
      {"updater_download", &download},
      {"updater_install", &install},
      {"updater_download_and_install", &download_and_install},
  };
  for (const auto& [name, command] : commands) {
    // The pointers are captured by value, so the updater lives as long as the registered commands
    // and any running task.
    registry.add(name, ipc::Access::kMainWindowOwnContent, [updater, command](ipc::Call call) {
      // The task holds the updater and the call (and through it the resource table).
      std::thread([updater, command, call] {
        // An exception leaving a thread's function would end the process, so it becomes a
        // rejection carrying its message.
        try {
          call.resolve(command(*updater, call));
        } catch (const std::exception& error) {
          call.reject(error.what());
        }
      }).detach();
    });
  }
}

void use_test_config(TestConfig config) {
  // Has no effect on an updater already made, since the configuration is read during construction.
  test_config() = std::move(config);
}

std::shared_ptr<Updater> make_shell_updater(std::function<void()> before_installer_starts) {
  auto services = std::make_shared<ShellUpdater>();
  services->updater.set_before_installer_starts(std::move(before_installer_starts));
  // An aliasing pointer: it points at the member but shares ownership of the whole ShellUpdater,
  // so the services live until the last copy is gone.
  return std::shared_ptr<Updater>(services, &services->updater);
}

}  // namespace qimo::updater
