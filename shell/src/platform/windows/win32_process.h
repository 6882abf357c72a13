// Win32 processes and files for the backend launcher and the updater's
// hand-off to an installer.
#pragma once

#include <optional>
#include <string>

#include "launcher/candidates.h"
#include "launcher/platform.h"

namespace qimo::platform {

class Win32FileProbe : public launcher::FileProbe {
 public:
  bool exists(const std::string& path) override;
};

// A plain HTTP request to the service's port on the loopback address, with
// short time-outs.
class Win32ServiceProbe : public launcher::ServiceProbe {
 public:
  bool answers_as_service(int port) override;
};

class Win32Spawner : public launcher::ProcessSpawner {
 public:
  launcher::SpawnResult spawn(const std::string& path,
                              const launcher::EnvironmentOverrides& overrides) override;
};

// The running executable's full path (GetModuleFileNameW), as UTF-8.
std::optional<std::string> current_executable();

// On Windows the resource folder is the executable's folder.
launcher::CandidateBases candidate_bases();

// Opens a file with the shell's "open" verb (e.g. an installer), passing
// `parameters`. Returns the system error's text on failure.
std::optional<std::string> shell_open(const std::string& file, const std::string& parameters);

}  // namespace qimo::platform
