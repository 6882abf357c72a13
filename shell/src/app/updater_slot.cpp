// Connects the updater library when the build has one (shell/src/updater).
#include "app/shell.h"

#ifdef QIMO_WITH_UPDATER
#include "updater/commands.h"
#endif

namespace qimo::app {

void add_updater([[maybe_unused]] ipc::Registry& registry,
                 [[maybe_unused]] ProcessControl& process) {
#ifdef QIMO_WITH_UPDATER
  // The installer replaces the backend's executable and the new version starts its own service.
  updater::register_commands(registry,
                             updater::make_shell_updater([&process] { process.end_backend(); }));
#endif
}

}  // namespace qimo::app
