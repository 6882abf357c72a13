// Links the launcher with the Win32 processes, as the Windows build does.
#include "launcher/launcher.h"
#include "launcher/std_services.h"
#include "platform/windows/win32_process.h"

// Runs the launcher end to end over the Win32 services: one state is launched, stopped only if its
// status reads "RUNNING", then handed a close request. The exit code reflects shell_open alone: 1
// when it returns a value, otherwise 0.
int main() {
  qimo::platform::Win32FileProbe probe;
  qimo::platform::Win32Spawner spawner;
  qimo::launcher::ThreadSleeper sleeper;
  qimo::launcher::StdLogSink log;
  qimo::platform::Win32ServiceProbe service;
  auto state = qimo::launcher::launch_backend(qimo::platform::candidate_bases(),
                                              {probe, spawner, sleeper, log, &service});
  if (qimo::launcher::backend_status(*state) == "RUNNING")
    qimo::launcher::stop_backend(*state, sleeper, log);
  qimo::launcher::handle_window_event(qimo::launcher::WindowEvent::kCloseRequested, *state, log);
  return qimo::platform::shell_open("notepad.exe", "").has_value() ? 1 : 0;
}
