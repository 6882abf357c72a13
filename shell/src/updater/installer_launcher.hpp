#pragma once

// Standard library only: the Windows build of the install step includes this too.

#include <string>
#include <vector>

#include "installer_command.hpp"

namespace qimo::updater {

// Writes a verified installer to a fresh private folder and starts it so that nothing can swap
// the file between writing and starting. Throws UpdaterError when it cannot be started.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  virtual void launch(const Installer& installer,
                      const std::vector<std::string>& shellArguments) = 0;
};

// Ends the running process at once, without the window's close handling.
class ProcessExit {
 public:
  virtual ~ProcessExit() = default;
  virtual void exitNow(int code) = 0;
};

// The running program's own command-line arguments (without the program), handed on to the
// installer so that the new version starts as this one did.
std::vector<std::string> ownArguments();

class ImmediateProcessExit final : public ProcessExit {
 public:
  void exitNow(int code) override;
};

}  // namespace qimo::updater
