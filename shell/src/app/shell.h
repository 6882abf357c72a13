// The shell's start-up order and its own commands, independent of the web view
// host. A platform host implements WindowHost; main() wires the two.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/process_control.h"
#include "app/settings.h"
#include "assets/asset_table.h"
#include "ipc/registry.h"
#include "launcher/launcher.h"

namespace qimo::app {

// How the shell ended.
struct ShellEnd {
  enum class Kind { kWindowClosed, kExit, kRestart };
  Kind kind = Kind::kWindowClosed;
  int code = 0;
};

// What the host needs to build the main window.
struct MainWindowSpec {
  const WindowSettings& settings;
  std::string content_security_policy;
  assets::AssetTable assets;
  ipc::Registry& registry;
  std::function<void(launcher::WindowEvent)> on_window_event;
};

// The seam every web view host implements (WebKitGTK here; WebView2 on Windows).
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Creates the main window and starts serving the assets; false with a
  // reason when it cannot.
  virtual bool create_main_window(const MainWindowSpec& spec, std::string& error) = 0;
  // Runs the event loop until the last window is gone or quit_loop is called.
  virtual void run_loop() = 0;
  // Ends the event loop without closing the window through its hooks. Any thread.
  virtual void quit_loop() = 0;
};

struct ShellPlatform {
  launcher::FileProbe& probe;
  launcher::ProcessSpawner& spawner;
  launcher::Sleeper& sleeper;
  launcher::LogSink& log;
  launcher::CandidateBases candidate_bases;
  launcher::ServiceProbe* service_probe = nullptr;  // none: nothing is asked before a start
  int backend_port = launcher::kBackendPort;
};

class Shell : private ProcessControl {
 public:
  // Builds the shell: the process facility, the updater, get_backend_status,
  // the start-up hook and the window-event hook, in that order.
  explicit Shell(ShellPlatform platform);

  // Creates the window, runs the start-up hook, then the event loop. Throws
  // std::runtime_error when the shell cannot run.
  ShellEnd run(WindowHost& host, assets::AssetTable assets);

  ipc::Registry& registry() { return registry_; }
  launcher::BackendState* backend_state() { return backend_state_.get(); }

 private:
  void exit(int code) override;
  void restart() override;
  void end_backend() override;
  void request_end(ShellEnd end);

  ShellPlatform platform_;
  WindowSettings window_;
  ipc::Registry registry_;
  std::function<void()> startup_hook_;
  std::function<void(launcher::WindowEvent)> window_event_hook_;
  std::unique_ptr<launcher::BackendState> backend_state_;
  WindowHost* host_ = nullptr;
  std::mutex end_mutex_;
  std::optional<ShellEnd> requested_end_;
};

// Registers the updater's commands (updater::register_commands in
// shell/src/updater/commands.h); a no-op in a build without the updater.
void add_updater(ipc::Registry& registry, ProcessControl& process);

}  // namespace qimo::app
