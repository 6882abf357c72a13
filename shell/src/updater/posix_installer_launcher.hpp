#pragma once

#include <filesystem>

#include "installer_launcher.hpp"

namespace qimo::updater {

// Starts the installer from the descriptor it was written through: a fresh mkdtemp folder
// (mode 0700), an O_EXCL file, reopened read-only and checked to be the same inode, then
// fexecve'd in a new session. Installer databases go to "msiexec" on the PATH.
class PosixInstallerLauncher final : public InstallerLauncher {
 public:
  // An empty root means the system's temp folder, looked up when an installer is started.
  explicit PosixInstallerLauncher(std::filesystem::path tempRoot = {});
  std::unique_ptr<PreparedInstaller> prepare(
      const Installer& installer, const std::vector<std::string>& shellArguments) override;

 private:
  std::filesystem::path tempRoot_;
};

}  // namespace qimo::updater
