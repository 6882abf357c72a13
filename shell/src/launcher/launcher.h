// The backend launcher (the shell's start-up hook) and the close handler (its
// window-event hook), with the state they share.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/candidates.h"
#include "launcher/platform.h"

namespace qimo::launcher {

// The shell's managed state: the started backend's process record, if any.
// Empty when nothing was found, the start failed, the close handler took it,
// or a service already answered when the shell started.
struct BackendState {
  std::mutex mutex;
  std::unique_ptr<ChildProcess> child;
  bool found_running = false;  // an earlier service answered; none was started
};

// The service's port, the same for every installation.
inline constexpr int kBackendPort = 3000;

struct LauncherServices {
  FileProbe& probe;
  ProcessSpawner& spawner;
  Sleeper& sleeper;
  LogSink& log;
  // Asks whether a service already answers; without one, nothing is asked.
  ServiceProbe* service = nullptr;
  int port = kBackendPort;  // tests choose a free one
};

// The pause after a successful start, giving the service time to listen. The
// launcher watches the process during it, one step at a time.
inline constexpr std::chrono::nanoseconds kStartPause =
    std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);
inline constexpr std::chrono::nanoseconds kStartWatchStep = std::chrono::milliseconds(100);

// How long a service asked to stop may take before it is terminated.
inline constexpr std::chrono::nanoseconds kStopGrace = std::chrono::seconds(5);

// The environment the service relies on; these override inherited values.
EnvironmentOverrides backend_environment(int port = kBackendPort);

// Finds and starts the backend. Never fails: every outcome is logged and the
// returned state is registered as it is (holding the child or empty).
std::unique_ptr<BackendState> launch_backend(const CandidateBases& bases,
                                             LauncherServices services);

enum class WindowEvent { kCloseRequested, kOther };

// The request a ServiceProbe sends, and whether an answer is the service's: an
// HTTP answer with the JSON envelope (a read without a token is refused in it).
std::string service_probe_request(int port);
bool is_service_answer(std::string_view answer);

// Ends the backend when the window is asked to close. Never holds the close back.
void handle_window_event(WindowEvent event, BackendState& state, LogSink& log);

// Ends the backend this shell started before a restart or an installer takes
// over (the new process starts a service of its own on the same port, and an
// installer must be able to replace the executable): asked to stop first,
// terminated when it has not ended within `grace`. Returns once it has ended.
void stop_backend(BackendState& state, Sleeper& sleeper, LogSink& log,
                  std::chrono::nanoseconds grace = kStopGrace);

// What get_backend_status answers: "RUNNING", "ALREADY_RUNNING" (an earlier
// service answered and none was started) or "EXITED (exit status N)" /
// "EXITED (signal N)" once the started service has ended.
std::string backend_status(BackendState& state);

}  // namespace qimo::launcher
