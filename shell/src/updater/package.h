#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "installer_command.h"

namespace qimo::updater {

// The system whose installers the running shell can start: Windows starts PE executables,
// a POSIX system its own executables (ELF or a "#!" script). Both hand .msi files to msiexec.
enum class HostSystem { Windows, Posix };

// The kind of an installer file from its first bytes; nothing when it is not one.
std::optional<PackageKind> detect_installer_kind(std::span<const std::uint8_t> bytes,
                                                 HostSystem host);

// The installer inside a verified package: the package itself when it is an installer, else the
// first installer inside a ZIP archive. Throws UpdaterError for anything else.
Installer extract_installer(std::span<const std::uint8_t> package, HostSystem host);
// The same, taking over the bytes of a package that is itself the installer.
Installer extract_installer(std::vector<std::uint8_t>&& package, HostSystem host);

// The host this shell was built for.
constexpr HostSystem current_host_system() {
#ifdef _WIN32
  return HostSystem::Windows;
#else
  return HostSystem::Posix;
#endif
}

}  // namespace qimo::updater
