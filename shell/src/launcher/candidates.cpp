/*
 * Builds the ordered list of paths where the backend executable may lie, without touching the file
 * system. Rows under the known folders come first, and the two relative rows are present even when
 * both folders are absent.
 */
#include "launcher/candidates.h"

namespace qimo::launcher {

std::string join_path(const std::vector<std::string>& parts, char separator) {
  std::string joined;
  for (const std::string& part : parts) {
    // Adds no second separator: "/opt/" and "binaries" give "/opt/binaries". An empty first part
    // adds none either, so the path stays relative.
    if (!joined.empty() && joined.back() != separator) joined += separator;
    joined += part;
  }
  return joined;
}

std::vector<std::string> backend_candidates(const CandidateBases& bases) {
  std::vector<std::string> rows;
  auto add = [&](std::vector<std::string> parts) {
    rows.push_back(join_path(parts, bases.separator));
  };
  if (const auto& exe = bases.executable_folder) {
    add({*exe, kInstalledName});
    add({*exe, kBuildTimeName});
    add({*exe, "binaries", kInstalledName});
    add({*exe, "binaries", kBuildTimeName});
    add({*exe, "resources", kInstalledName});
    add({*exe, "resources", kBuildTimeName});
  }
  if (const auto& res = bases.resource_folder) {
    add({*res, kInstalledName});
    add({*res, kBuildTimeName});
    // Below "binaries" only the build-time name is tried, here and in the
    // relative rows.
    add({*res, "binaries", kBuildTimeName});
  }
  add({kDevelopmentShellFolder, "binaries", kBuildTimeName});
  add({"binaries", kBuildTimeName});
  return rows;
}

}  // namespace qimo::launcher
