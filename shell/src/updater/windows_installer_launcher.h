#pragma once

#include <string>
#include <utility>

#include "installer_launcher.h"

namespace qimo::updater {

// Writes the installer into a new folder under the user's temp folder whose access list admits
// only the current user and the system, holds the file open without write or delete sharing
// while checking its bytes and starting it, and starts it through the shell's "open" verb.
class WindowsInstallerLauncher final : public InstallerLauncher {
 public:
  // `msiexec` replaces the system's msiexec.exe for .msi packages (the tests' stand-in).
  explicit WindowsInstallerLauncher(std::string msiexec = {}) : msiexec_(std::move(msiexec)) {}
  std::unique_ptr<PreparedInstaller> prepare(
      const Installer& installer, const std::vector<std::string>& shell_arguments) override;

 private:
  std::string msiexec_;
};

}  // namespace qimo::updater
