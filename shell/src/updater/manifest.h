#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "version.h"

namespace qimo::updater {

// Where one package is downloaded from and the Base64 of its minisign signature file.
struct PackageSource {
  std::string url;
  std::string signature;
};

// The update server's "latest.json", as read.
struct Manifest {
  std::string version;  // as written in the manifest
  Version parsed_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339, checked
  std::optional<std::map<std::string, PackageSource>> platforms;
  std::optional<PackageSource> package;  // top-level url and signature, only without platforms
  nlohmann::json raw;
};

// A manifest is a flat object with one level of platforms; notes and extra fields may nest a
// little. Anything deeper is refused before a value is built.
inline constexpr int kMaxManifestDepth = 64;

// Reads a manifest body; throws UpdaterError when it does not read.
Manifest read_manifest(std::string_view body);

// The package for the first key present in platforms, or the top-level one without platforms.
// Throws UpdaterError beginning "None of the fallback platforms" when no key is present.
PackageSource select_package(const Manifest& manifest, const std::vector<std::string>& keys);

// "2026-12-15T10:00:00Z", "2026-12-15T10:00:00.5+02:00" and the like.
bool is_rfc3339(std::string_view text);

}  // namespace qimo::updater
