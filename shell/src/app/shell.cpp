/*
 * Ties the shell's commands, hooks and shutdown together. The constructor registers the commands
 * and stores two hooks; run() then creates the window, starts the backend and blocks in the host's
 * loop. Commands that end the shell record a request and stop the loop, and run() turns that
 * request into its return value once the loop is over. The request is guarded by a mutex because
 * it may come from another thread.
 */
#include "app/shell.h"

#include <stdexcept>

namespace qimo::app {

Shell::Shell(ShellPlatform platform) : platform_(platform) {
  registry_.add_sync("process_exit", ipc::Access::kMainWindowOwnContent,
                     [this](const ipc::Json& args) {
                       int code = 0;
                       if (args.contains("code") && !args["code"].is_null()) {
                         // Only a JSON integer passes: 3 is taken, while 3.0 and "3" throw. A
                         // missing or null code means 0.
                         if (!args["code"].is_number_integer())
                           throw std::invalid_argument("code must be an integer");
                         code = args["code"].get<int>();
                       }
                       exit(code);
                       return ipc::Json();
                     });
  registry_.add_sync("process_restart", ipc::Access::kMainWindowOwnContent,
                     [this](const ipc::Json&) {
                       restart();
                       return ipc::Json();
                     });
  add_updater(registry_, *this);
  // "RUNNING" unless the started service has ended or an earlier one was found
  // in its place (also "RUNNING" when none could be started at all).
  registry_.add_sync("get_backend_status", ipc::Access::kAnyone, [this](const ipc::Json&) {
    return ipc::Json(backend_state_ ? launcher::backend_status(*backend_state_) : "RUNNING");
  });
  // The hooks and commands capture `this`, so the Shell must outlive everything that holds them.
  startup_hook_ = [this] {
    backend_state_ =
        launcher::launch_backend(platform_.candidate_bases,
                                 {platform_.probe, platform_.spawner, platform_.sleeper,
                                  platform_.log, platform_.service_probe, platform_.backend_port});
  };
  window_event_hook_ = [this](launcher::WindowEvent event) {
    // The window gets this hook before the start-up hook has run, so an early event can find no
    // backend state yet.
    if (backend_state_) launcher::handle_window_event(event, *backend_state_, platform_.log);
  };
}

ShellEnd Shell::run(WindowHost& host, assets::AssetTable assets) {
  host_ = &host;
  // The spec refers to this Shell's settings and registry rather than copying them, and is itself
  // local to run().
  MainWindowSpec spec{window_, content_security_policy(build_policy_origins()), assets, registry_,
                      window_event_hook_};
  std::string error;
  if (!host.create_main_window(spec, error)) throw std::runtime_error(error);
  startup_hook_();
  host.run_loop();
  ShellEnd end;
  {
    std::lock_guard lock(end_mutex_);
    // With no recorded request the loop ended by itself, and the default value reports a closed
    // window with code 0.
    end = requested_end_.value_or(ShellEnd{});
  }
  // The new process starts a service of its own, which needs the port.
  if (end.kind == ShellEnd::Kind::kRestart) end_backend();
  return end;
}

void Shell::end_backend() {
  if (backend_state_) launcher::stop_backend(*backend_state_, platform_.sleeper, platform_.log);
}

void Shell::exit(int code) {
  request_end({ShellEnd::Kind::kExit, code});
}

void Shell::restart() {
  request_end({ShellEnd::Kind::kRestart, 0});
}

void Shell::request_end(ShellEnd end) {
  {
    std::lock_guard lock(end_mutex_);
    // The first request wins: a restart asked for after exit(2) still ends as an exit with code 2.
    if (!requested_end_) requested_end_ = end;
  }
  // The request is stored before the loop is told to stop, so run() finds it on waking. The lock
  // is already released here, which keeps host code from running under it.
  if (host_) host_->quit_loop();
}

}  // namespace qimo::app
