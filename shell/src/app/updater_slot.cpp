// Connects the updater library when the build has one (shell/src/updater).
#include "app/shell.h"

#ifdef QIMO_WITH_UPDATER
#include "updater/commands.h"
#endif

namespace qimo::app {

void add_updater([[maybe_unused]] ipc::Registry& registry,
                 [[maybe_unused]] ProcessControl& process) {
#ifdef QIMO_WITH_UPDATER
  updater::register_commands(registry, process);
#endif
}

}  // namespace qimo::app
