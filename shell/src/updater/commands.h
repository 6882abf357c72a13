// The updater's commands on the shell's IPC bridge.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qimo::ipc {
class Registry;
}
namespace qimo::app {
class ProcessControl;
}

namespace qimo::updater {

// Registers updater_check, updater_download, updater_install and updater_download_and_install
// for the main window's own content. Each call runs on a task of its own (they wait on the
// network) and reports progress on the page's channel; offered updates live in the registry's
// resource table, so its close_resource drops them. A successful install ends the process at
// once with exit code 0, not through `process`: the window's close handling must not run; right
// before the installer starts, `process` ends the backend service the shell started.
void register_commands(ipc::Registry& registry, app::ProcessControl& process);

// Replacements for the built-in endpoint and public key, and certificate authorities trusted in
// place of the system's. Only the shell's test-hooks build sets them (from its environment),
// before the shell registers its commands.
struct TestConfig {
  std::optional<std::string> endpoint, publicKey, caFile;
};
void use_test_config(TestConfig config);

class Updater;
// The same commands around a given updater (the shell's is built from the build settings).
void registerCommands(ipc::Registry& registry, std::shared_ptr<Updater> updater);

}  // namespace qimo::updater
