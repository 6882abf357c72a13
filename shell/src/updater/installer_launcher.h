#pragma once

// Standard library only: the Windows build of the install step includes this too.

#include <memory>
#include <string>
#include <vector>

#include "installer_command.h"

namespace qimo::updater {

// An installer written to its private folder, held so that nobody can swap the file, and ready
// to be started. Dropping it without starting leaves the file unstarted.
class PreparedInstaller {
 public:
  virtual ~PreparedInstaller() = default;
  // Throws UpdaterError when it cannot be started.
  virtual void start() = 0;
};

// Writes a verified installer to a fresh private folder and starts it so that nothing can swap
// the file between writing and starting. The two steps are apart so that the update is reported
// finished only once everything that can fail before the start has succeeded.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  // Throws UpdaterError when it cannot be written.
  virtual std::unique_ptr<PreparedInstaller> prepare(
      const Installer& installer, const std::vector<std::string>& shell_arguments) = 0;
  void launch(const Installer& installer, const std::vector<std::string>& shell_arguments) {
    prepare(installer, shell_arguments)->start();
  }
};

// Ends the running process at once, without the window's close handling.
class ProcessExit {
 public:
  virtual ~ProcessExit() = default;
  virtual void exit_now(int code) = 0;
};

// The running program's own command-line arguments (without the program), handed on to the
// installer so that the new version starts as this one did.
std::vector<std::string> own_arguments();

class ImmediateProcessExit final : public ProcessExit {
 public:
  void exit_now(int code) override;
};

}  // namespace qimo::updater
