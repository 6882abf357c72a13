#pragma once

// The install step of the system this shell is built for.
#ifdef _WIN32
#include "windows_installer_launcher.h"
namespace qimo::updater {
using PlatformInstallerLauncher = WindowsInstallerLauncher;
}
#else
#include "posix_installer_launcher.h"
namespace qimo::updater {
using PlatformInstallerLauncher = PosixInstallerLauncher;
}
#endif
