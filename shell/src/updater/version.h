#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qimo::updater {

// A semantic version. Build metadata is kept for display but never affects precedence.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
  std::string build;
};

// Reads "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; a leading "v" is accepted. Nothing on malformed text.
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers compared as numbers, a pre-release ranks below its release, pre-release
// identifiers compared numerically when both are numeric, else as text (numeric ones lower).
std::strong_ordering compare_precedence(const Version& a, const Version& b);

inline bool is_newer(const Version& offered, const Version& current) {
  return compare_precedence(offered, current) == std::strong_ordering::greater;
}

}  // namespace qimo::updater
