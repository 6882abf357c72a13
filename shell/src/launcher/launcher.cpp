#include "launcher/launcher.h"

#include <algorithm>

namespace qimo::launcher {

namespace {
const std::string kTag = "[QIMO Desktop] ";
}

EnvironmentOverrides backend_environment(int port) {
  return {{"PORT", std::to_string(port)}, {"HOST", "127.0.0.1"}, {"NODE_ENV", "production"}};
}

namespace {

// Pauses in steps, up to `total`, until the process ends; how it ended, if it did.
std::optional<ExitStatus> watch(ChildProcess& child, Sleeper& sleeper,
                                std::chrono::nanoseconds total) {
  for (std::chrono::nanoseconds waited{0}; waited < total;) {
    const auto step = std::min(kStartWatchStep, total - waited);
    sleeper.sleep_for(step);
    waited += step;
    if (auto status = child.exit_status()) return status;
  }
  return child.exit_status();
}

}  // namespace

std::unique_ptr<BackendState> launch_backend(const CandidateBases& bases,
                                             LauncherServices services) {
  auto state = std::make_unique<BackendState>();
  services.log.out(kTag + "Starting local standalone backend sidecar process...");
  // A service left by a shell that was killed still holds the port; a second
  // one could not bind it and would end unnoticed.
  if (services.service && services.service->answers_as_service(services.port)) {
    services.log.out(kTag + "A backend service already answers on port " +
                     std::to_string(services.port) + "; using it instead of starting another.");
    state->found_running = true;
    return state;
  }

  std::optional<std::string> chosen;
  for (const std::string& candidate : backend_candidates(bases)) {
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

  SpawnResult started = services.spawner.spawn(*chosen, backend_environment(services.port));
  if (!started.child) {
    services.log.err(kTag + "Failed to spawn backend sidecar process: " + started.error);
    return state;
  }
  services.log.out(kTag + "Backend sidecar process spawned successfully (PID: " +
                   std::to_string(started.child->pid()) + ")");
  if (auto ended = watch(*started.child, services.sleeper, kStartPause)) {
    // Its port taken, say: the record is kept so that the status can tell.
    services.log.err(kTag + "Backend sidecar process exited during start-up (" + ended->describe() +
                     ")");
  }
  state->child = std::move(started.child);
  return state;
}

void handle_window_event(WindowEvent event, BackendState& state, LogSink& log) {
  if (event != WindowEvent::kCloseRequested) return;
  log.out(kTag + "Window close requested. Terminating Node backend process...");
  std::lock_guard lock(state.mutex);
  std::unique_ptr<ChildProcess> child = std::move(state.child);
  if (child) {
    child->terminate();
    log.out(kTag + "Node backend process terminated cleanly.");
    child.reset();  // closes the handles; the process is not waited for
  }
}

void stop_backend(BackendState& state, Sleeper& sleeper, LogSink& log,
                  std::chrono::nanoseconds grace) {
  std::unique_ptr<ChildProcess> child;
  {
    // Taken out, so that the status stays answerable while the service ends.
    std::lock_guard lock(state.mutex);
    child = std::move(state.child);
  }
  if (!child || child->exit_status()) return;
  log.out(kTag + "Ending the backend sidecar process (PID: " + std::to_string(child->pid()) +
          ")...");
  std::optional<ExitStatus> ended;
  if (child->request_stop()) ended = watch(*child, sleeper, grace);
  if (!ended) {
    child->terminate();
    // Terminating takes effect at once; the wait only sees it through.
    ended = watch(*child, sleeper, std::chrono::seconds(2));
    log.out(kTag + "Backend sidecar process terminated" +
            (ended ? " (" + ended->describe() + ")." : "; it has not ended yet."));
    return;
  }
  log.out(kTag + "Backend sidecar process ended (" + ended->describe() + ").");
}

std::string service_probe_request(int port) {
  return "GET /api/v1/orders HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
}

bool is_service_answer(std::string_view answer) {
  const size_t body = answer.find("\r\n\r\n");
  if (!answer.starts_with("HTTP/1.") || body == std::string_view::npos) return false;
  const std::string_view content = answer.substr(body + 4);
  return content.starts_with("{") && content.find("\"success\"") != std::string_view::npos;
}

std::string backend_status(BackendState& state) {
  std::lock_guard lock(state.mutex);
  if (state.found_running) return "ALREADY_RUNNING";
  if (state.child) {
    if (auto ended = state.child->exit_status()) return "EXITED (" + ended->describe() + ")";
  }
  return "RUNNING";
}

}  // namespace qimo::launcher
