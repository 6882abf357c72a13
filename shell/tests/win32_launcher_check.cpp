// Links the launcher with the Win32 processes, as the Windows build does.
#include "backend/launcher.h"
#include "backend/std_services.h"
#include "platform/windows/win32_process.h"

int main() {
  qimo::platform::Win32FileProbe probe;
  qimo::platform::Win32Spawner spawner;
  qimo::backend::ThreadSleeper sleeper;
  qimo::backend::StdLogSink log;
  qimo::platform::Win32ServiceProbe service;
  auto state = qimo::backend::launch_backend(qimo::platform::candidate_bases(),
                                             {probe, spawner, sleeper, log, &service});
  if (qimo::backend::backend_status(*state) == "RUNNING")
    qimo::backend::stop_backend(*state, sleeper, log);
  qimo::backend::handle_window_event(qimo::backend::WindowEvent::kCloseRequested, *state, log);
  return qimo::platform::shell_open("notepad.exe", "").has_value() ? 1 : 0;
}
