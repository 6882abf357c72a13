#pragma once

// Standard library only: the Windows build of the install step includes this too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qimo::updater {

enum class PackageKind {
  Executable,        // an installer program (NSIS on Windows)
  WindowsInstaller,  // an .msi database, run by msiexec
};

// The installer ready to be written and started: its kind, a fixed file name and the bytes.
struct Installer {
  PackageKind kind;
  std::string file_name;
  std::vector<std::uint8_t> bytes;
};

// A program and its arguments, not yet quoted for any platform.
struct InstallerCommand {
  std::string program;
  std::vector<std::string> arguments;
};

// An installer program runs passively, restarts the application when done and receives the
// shell's own arguments; an .msi goes to msiexec in its passive mode with a prompted restart.
InstallerCommand installer_command(PackageKind kind, const std::string& installer_path,
                                   const std::vector<std::string>& shell_arguments,
                                   const std::string& msiexec_path);

// One argument quoted so that the Windows C runtime's command-line parser gives it back unchanged.
std::string quote_windows_argument(std::string_view argument);
// Arguments joined with blanks, each quoted as needed.
std::string join_windows_arguments(const std::vector<std::string>& arguments);

}  // namespace qimo::updater
