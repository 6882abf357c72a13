// POSIX processes and files for the backend launcher.
#pragma once

#include <optional>
#include <string>

#include "backend/candidates.h"
#include "backend/platform.h"

namespace qimo::platform {

class PosixFileProbe : public backend::FileProbe {
 public:
  bool exists(const std::string& path) override;
};

class PosixSpawner : public backend::ProcessSpawner {
 public:
  backend::SpawnResult spawn(const std::string& path,
                             const backend::EnvironmentOverrides& overrides) override;
};

// A plain HTTP request to the service's port on the loopback address, with
// short time-outs (a port held by something else must not hold up the start).
class PosixServiceProbe : public backend::ServiceProbe {
 public:
  bool answers_as_service(int port) override;
};

// The full path of the running executable, as the system reports it.
std::optional<std::string> current_executable();

// The folders the launcher searches from: the executable's folder, and the
// resource folder of an installed program (<prefix>/lib/qimo-erp-desktop
// beside <prefix>/bin).
backend::CandidateBases candidate_bases();

}  // namespace qimo::platform
