/*
 * Turns the page's JSON arguments into updater calls and the results back into JSON. A check
 * stores the update it found among the offered ones and gives the page its `rid`; the later
 * commands look the entry up by that id, so a check comes first, and a separate install also needs
 * a finished download. The entry carries the verified package from download to install, and its
 * mutex is held for the whole of either step. Bad arguments and unknown ids end in an
 * UpdaterError.
 */
#include "updater_commands.hpp"

#include "errors.hpp"

namespace qimo::updater {
namespace {

using nlohmann::json;

// The tests run in this order because operator[] on a const json needs an object that holds the
// key. A float such as 5.0 is refused too.
std::int64_t integerArgument(const json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_number_integer())
    throw UpdaterError(std::string("invalid args: `") + name + "` must be an integer");
  return args[name].get<std::int64_t>();
}

json optionalText(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

}  // namespace

json progressMessage(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::Started: {
      // Made an object up front, so that `data` is {} and not null when the length is unknown.
      json data = json::object();
      if (event.contentLength) data["contentLength"] = *event.contentLength;
      return {{"event", "Started"}, {"data", data}};
    }
    case DownloadEvent::Kind::Progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunkLength}}}};
    case DownloadEvent::Kind::Finished:
      break;
  }
  return {{"event", "Finished"}};
}

// A missing or null argument keeps its CheckOptions default, and arguments that are no object keep
// them all. A value of the wrong type throws instead of being dropped.
CheckOptions checkOptionsFrom(const json& args) {
  CheckOptions options;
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

// Ids count up from 1 and are not reused after a close, so a stale `rid` is unknown rather than
// naming a later update.
std::int64_t OfferedUpdateTable::add(std::shared_ptr<OfferedUpdate> update) {
  std::lock_guard lock(mutex_);
  const std::int64_t rid = next_++;
  items_.emplace(rid, std::move(update));
  return rid;
}

// The caller shares ownership: an entry it has found stays alive even if close drops it from the
// table meanwhile.
std::shared_ptr<OfferedUpdate> OfferedUpdateTable::find(std::int64_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(rid);
  return it == items_.end() ? nullptr : it->second;
}

bool OfferedUpdateTable::close(std::int64_t rid) {
  std::lock_guard lock(mutex_);
  return items_.erase(rid) > 0;
}

json UpdaterCommands::check(const json& args) {
  std::optional<Update> update = updater_.check(checkOptionsFrom(args));
  if (!update) return nullptr;
  // These fields are copied while `update` is whole. Its rawJson and then the rest are moved out
  // below, so new reads of it belong above those moves.
  json record = {{"currentVersion", update->currentVersion},
                 {"version", update->version},
                 {"date", optionalText(update->date)},
                 {"body", optionalText(update->body)}};
  // Handed over, not copied: the offered update keeps no use for it.
  record["rawJson"] = std::move(update->rawJson);
  auto offered = std::make_shared<OfferedUpdate>();
  offered->update = std::move(*update);
  record["rid"] = offered_.add(std::move(offered));
  return record;
}

std::shared_ptr<OfferedUpdate> UpdaterCommands::offered(const json& args) {
  const std::int64_t rid = integerArgument(args, "rid");
  auto found = offered_.find(rid);
  if (!found) throw UpdaterError("resource id " + std::to_string(rid) + " is invalid");
  return found;
}

json UpdaterCommands::download(const json& args, const ChannelSender& send) {
  auto found = offered(args);
  const std::int64_t channel = integerArgument(args, "onEvent");
  // Waits for a running download or install of the same entry; other entries have their own mutex.
  std::lock_guard lock(found->mutex);
  // Dropped first, so that a download that throws leaves no package and install refuses, instead
  // of using an earlier one.
  found->package.reset();
  found->package = updater_.download(
      found->update, [&](const DownloadEvent& event) { send(channel, progressMessage(event)); });
  return nullptr;
}

// The package is not cleared here, so a retry after a failed install passes the same one again.
json UpdaterCommands::install(const json& args) {
  auto found = offered(args);
  std::lock_guard lock(found->mutex);
  if (!found->package) throw UpdaterError("the update has not been downloaded and verified yet");
  updater_.install(found->update, *found->package);
  return nullptr;
}

json UpdaterCommands::downloadAndInstall(const json& args, const ChannelSender& send) {
  auto found = offered(args);
  const std::int64_t channel = integerArgument(args, "onEvent");
  std::lock_guard lock(found->mutex);
  // The entry's `package` is neither read nor set here; a later install still depends on a
  // separate download.
  updater_.downloadAndInstall(
      found->update, [&](const DownloadEvent& event) { send(channel, progressMessage(event)); });
  return nullptr;
}

json UpdaterCommands::closeResource(const json& args) {
  const std::int64_t rid = integerArgument(args, "rid");
  // Drops the table's reference alone. A command already working on the entry holds its own and
  // can finish.
  if (!offered_.close(rid))
    throw UpdaterError("resource id " + std::to_string(rid) + " is invalid");
  return nullptr;
}

// The handlers capture `this`, so this object must outlive the map and any copies of its entries.
std::map<std::string, CommandHandler> UpdaterCommands::handlers() {
  return {
      {"updater_check", [this](const json& args, const ChannelSender&) { return check(args); }},
      {"updater_download",
       [this](const json& args, const ChannelSender& send) { return download(args, send); }},
      {"updater_install", [this](const json& args, const ChannelSender&) { return install(args); }},
      {"updater_download_and_install",
       [this](const json& args, const ChannelSender& send) {
         return downloadAndInstall(args, send);
       }},
  };
}

}  // namespace qimo::updater
