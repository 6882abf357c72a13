// Links the Windows install step into a program (never run here): proves it builds for Windows.
#include "windows_installer_launcher.h"

int wmain() {
  qimo::updater::WindowsInstallerLauncher launcher;
  qimo::updater::ImmediateProcessExit exit;
  qimo::updater::InstallerLauncher& installer_launcher = launcher;
  qimo::updater::ProcessExit& process_exit = exit;
  (void)installer_launcher;
  (void)process_exit;
  return 0;
}
