#pragma once

#include <filesystem>

#include "installer_launcher.h"

namespace qimo::updater {

// Starts the installer from the descriptor it was written through: a fresh mkdtemp folder
// (mode 0700), an O_EXCL file, reopened read-only and checked to be the same inode, then
// fexecve'd in a new session. Installer databases go to "msiexec" on the PATH.
class PosixInstallerLauncher final : public InstallerLauncher {
 public:
  // An empty root means the system's temp folder, looked up when an installer is started.
  explicit PosixInstallerLauncher(std::filesystem::path temp_root = {});
  std::unique_ptr<PreparedInstaller> prepare(
      const Installer& installer, const std::vector<std::string>& shell_arguments) override;

 private:
  std::filesystem::path temp_root_;
};

}  // namespace qimo::updater
