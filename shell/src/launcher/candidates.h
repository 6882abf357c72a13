// Where the shell looks for the backend executable, in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qimo::launcher {

inline constexpr const char* kInstalledName = "qimo-backend.exe";
inline constexpr const char* kBuildTimeName = "qimo-backend-x86_64-pc-windows-msvc.exe";
// The shell project's folder in a development checkout, relative to the
// working directory.
inline constexpr const char* kDevelopmentShellFolder = "shell";

struct CandidateBases {
  std::optional<std::string> executable_folder;  // absent: rows 1-6 are left out
  std::optional<std::string> resource_folder;    // absent: rows 7-9 are left out
  char separator = '/';
};

// Joins path parts with the platform separator.
std::string join_path(const std::vector<std::string>& parts, char separator);

// The candidate list (at most eleven paths), in the order they are tried.
std::vector<std::string> backend_candidates(const CandidateBases& bases);

}  // namespace qimo::launcher
