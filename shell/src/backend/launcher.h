// The backend launcher (the shell's start-up hook) and the close handler (its
// window-event hook), with the state they share.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "backend/candidates.h"
#include "backend/platform.h"

namespace qimo::backend {

// The shell's managed state: the started backend's process record, if any.
// Empty when nothing was found, the start failed, or the close handler took it.
struct BackendState {
  std::mutex mutex;
  std::unique_ptr<ChildProcess> child;
};

struct LauncherServices {
  FileProbe& probe;
  ProcessSpawner& spawner;
  Sleeper& sleeper;
  LogSink& log;
};

// The pause after a successful start, giving the service time to listen.
inline constexpr std::chrono::nanoseconds kStartPause =
    std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);

// The environment the service relies on; these override inherited values.
EnvironmentOverrides backend_environment();

// Finds and starts the backend. Never fails: every outcome is logged and the
// returned state is registered as it is (holding the child or empty).
std::unique_ptr<BackendState> launch_backend(const CandidateBases& bases,
                                             LauncherServices services);

enum class WindowEvent { kCloseRequested, kOther };

// Ends the backend when the window is asked to close. Never holds the close back.
void handle_window_event(WindowEvent event, BackendState& state, LogSink& log);

}  // namespace qimo::backend
