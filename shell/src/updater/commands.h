// The updater's commands on the shell's IPC bridge.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "updater.h"

namespace qimo::ipc {
class Registry;
}

namespace qimo::updater {

// Registers updater_check, updater_download, updater_install and updater_download_and_install
// for the main window's own content. Each call runs on a task of its own (they wait on the
// network) and reports progress on the channel the page names in `onEvent`; offered updates live
// in the registry's resource table, so its close_resource drops them. A successful install ends
// the process with exit code 0 through the updater's exit service.
void register_commands(ipc::Registry& registry, std::shared_ptr<Updater> updater);

// Replacements for the built-in endpoint and public key, and certificate authorities trusted in
// place of the system's. Only the shell's test-hooks build sets them (from its environment),
// before the shell makes its updater.
struct TestConfig {
  std::optional<std::string> endpoint, public_key, ca_file;
};
void use_test_config(TestConfig config);

// The shell's updater: built-in endpoint and key (or the test configuration), curl transfers,
// this platform's install step and an immediate exit. `before_installer_starts` runs right before
// an installer starts (the shell ends the backend service, whose executable the installer
// replaces).
std::shared_ptr<Updater> make_shell_updater(std::function<void()> before_installer_starts);

// The JSON message of a download event on the progress channel.
nlohmann::json progress_message(const DownloadEvent& event);

// The page's check arguments (all optional): headers, timeout (milliseconds), proxy, target,
// allowDowngrades (accepted and ignored: only newer versions are ever offered).
CheckOptions check_options_from(const nlohmann::json& args);

}  // namespace qimo::updater
