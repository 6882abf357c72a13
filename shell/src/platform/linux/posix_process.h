// POSIX processes and files for the backend launcher.
#pragma once

#include <optional>
#include <string>

#include "launcher/candidates.h"
#include "launcher/platform.h"

namespace qimo::platform {

class PosixFileProbe : public launcher::FileProbe {
 public:
  bool exists(const std::string& path) override;
};

class PosixSpawner : public launcher::ProcessSpawner {
 public:
  launcher::SpawnResult spawn(const std::string& path,
                              const launcher::EnvironmentOverrides& overrides) override;
};

// A plain HTTP request to the service's port on the loopback address, with
// short time-outs (a port held by something else must not hold up the start).
class PosixServiceProbe : public launcher::ServiceProbe {
 public:
  bool answers_as_service(int port) override;
};

// The full path of the running executable, as the system reports it.
std::optional<std::string> current_executable();

// The folders the launcher searches from: the executable's folder, and the
// resource folder of an installed program (<prefix>/lib/qimo-erp-desktop
// beside <prefix>/bin).
launcher::CandidateBases candidate_bases();

}  // namespace qimo::platform
