/*
 * Starts the backend process and ends it when the window is asked to close. launch_backend picks
 * an executable, spawns it and passes ownership of the child to a BackendState;
 * handle_window_event later takes the child out of that state. The state is returned even when
 * nothing was started, merely without a child.
 */
#include "backend/launcher.h"

namespace qimo::backend {

namespace {
const std::string kTag = "[QIMO Desktop] ";
}

EnvironmentOverrides backend_environment() {
  return {{"PORT", "3000"}, {"HOST", "127.0.0.1"}, {"NODE_ENV", "production"}};
}

std::unique_ptr<BackendState> launch_backend(const CandidateBases& bases,
                                             LauncherServices services) {
  auto state = std::make_unique<BackendState>();
  services.log.out(kTag + "Starting local standalone backend sidecar process...");

  std::optional<std::string> chosen;
  for (const std::string& candidate : backend_candidates(bases)) {
    // Candidates are tried in order and the first existing one is final: if its start fails, later
    // ones are not tried.
    if (services.probe.exists(candidate)) {
      chosen = candidate;
      break;
    }
  }
  if (!chosen) {
    services.log.err(kTag + "CRITICAL ERROR: Unable to locate standalone backend executable!");
    return state;
  }
  services.log.out(kTag + "Found backend sidecar executable at: " + *chosen);

  SpawnResult started = services.spawner.spawn(*chosen, backend_environment());
  if (!started.child) {
    services.log.err(kTag + "Failed to spawn backend sidecar process: " + started.error);
    return state;
  }
  services.log.out(kTag + "Backend sidecar process spawned successfully (PID: " +
                   std::to_string(started.child->pid()) + ")");
  // Blocks the caller for 1.5 seconds, and only after a successful spawn.
  services.sleeper.sleep_for(kStartPause);
  state->child = std::move(started.child);
  return state;
}

void handle_window_event(WindowEvent event, BackendState& state, LogSink& log) {
  if (event != WindowEvent::kCloseRequested) return;
  log.out(kTag + "Window close requested. Terminating Node backend process...");
  std::lock_guard lock(state.mutex);
  // Moving the child out under the lock means it is terminated once; a second close request finds
  // the state empty.
  std::unique_ptr<ChildProcess> child = std::move(state.child);
  if (child) {
    child->terminate();
    log.out(kTag + "Node backend process terminated cleanly.");
    child.reset();  // closes the handles; the process is not waited for
  }
}

}  // namespace qimo::backend
