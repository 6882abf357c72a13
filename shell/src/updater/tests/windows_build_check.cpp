// Links the Windows install step into a program (never run here): proves it builds for Windows.
#include "windows_installer_launcher.hpp"

int wmain() {
  qimo::updater::WindowsInstallerLauncher launcher;
  qimo::updater::ImmediateProcessExit exit;
  qimo::updater::InstallerLauncher& installerLauncher = launcher;
  qimo::updater::ProcessExit& processExit = exit;
  (void)installerLauncher;
  (void)processExit;
  return 0;
}
