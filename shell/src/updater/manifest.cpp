/*
 * Turns the update server's JSON into a checked Manifest and picks the package to download from
 * it. Reading stops with an UpdaterError at the first field that is missing or malformed, so a
 * returned manifest has passed every check here. It holds either a platforms map or one top-level
 * package, and the selection step relies on that.
 */
#include "manifest.h"

#include <cctype>

#include "common/bounded_json.h"
#include "errors.h"

namespace qimo::updater {
namespace {

using nlohmann::json;

// Absent and null both give nothing, while a value of another type throws: a null `notes` is
// accepted, a `notes` of 5 is not.
std::optional<std::string> optional_string(const json& object, const char* field) {
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw UpdaterError(std::string("the `") + field +
                       "` field of the updater response is not a string");
  return it->get<std::string>();
}

// Both fields are required. The key serves only the error message, and an entry that is not an
// object is reported as lacking its `url`.
PackageSource read_platform(const std::string& key, const json& entry) {
  auto field = [&](const char* name) {
    if (!entry.is_object() || !entry.contains(name) || !entry[name].is_string())
      throw UpdaterError("the `" + std::string(name) + "` field of platform `" + key +
                         "` was not set on the updater response");
    return entry[name].get<std::string>();
  };
  return PackageSource{field("url"), field("signature")};
}

// False when the range runs past the end, so callers need no length check of their own.
bool digits_at(std::string_view s, size_t at, size_t count) {
  if (at + count > s.size()) return false;
  for (size_t i = at; i < at + count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// The range must have passed digits_at, since neither bounds nor characters are checked here.
int number_at(std::string_view s, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) value = value * 10 + (s[i] - '0');
  return value;
}

bool is_leap_year(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

// Checks the fixed layout first, then the ranges, then the optional fraction and the zone. The
// minimum of 20 characters is the 19 up to the seconds plus at least one more, which makes s[19]
// readable below.
bool is_rfc3339(std::string_view s) {
  // date-time = YYYY-MM-DD ("T" / "t" / " ") hh:mm:ss [.frac] ("Z" / "z" / +hh:mm / -hh:mm)
  if (!digits_at(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digits_at(s, 5, 2) || s[7] != '-' ||
      !digits_at(s, 8, 2) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !digits_at(s, 11, 2) || s[13] != ':' || !digits_at(s, 14, 2) || s[16] != ':' ||
      !digits_at(s, 17, 2))
    return false;
  const int year = number_at(s, 0, 4), month = number_at(s, 5, 2), day = number_at(s, 8, 2);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // 2026-02-29 fails because 29 > 28 + 0; 2028-02-29 passes with 28 + 1.
  if (day > kDays[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0)) return false;
  // Second 60 is allowed for leap seconds.
  if (number_at(s, 11, 2) > 23 || number_at(s, 14, 2) > 59 || number_at(s, 17, 2) > 60)
    return false;
  size_t at = 19;
  if (s[at] == '.') {
    size_t digits = 0;
    while (at + 1 + digits < s.size() &&
           std::isdigit(static_cast<unsigned char>(s[at + 1 + digits])))
      ++digits;
    if (digits == 0) return false;
    // For "2026-12-15T10:00:00.5+02:00" this moves from 19 to 21, where "+02:00" starts.
    at += 1 + digits;
  }
  // When nothing follows the fraction this is empty and the date is refused.
  std::string_view zone = s.substr(at);
  if (zone == "Z" || zone == "z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits_at(zone, 1, 2) &&
         zone[3] == ':' && digits_at(zone, 4, 2) && number_at(zone, 1, 2) <= 23 &&
         number_at(zone, 4, 2) <= 59;
}

Manifest read_manifest(std::string_view body) {
  // Read with a depth limit: whoever controls the update server must not be able to crash the
  // shell, which checks at every start, with a deeply nested document.
  json raw;
  if (json_limits::parse_bounded(body, kMaxManifestDepth, raw) ==
      json_limits::ParseOutcome::kTooDeep)
    throw UpdaterError("the updater response is nested deeper than " +
                       std::to_string(kMaxManifestDepth) + " levels");
  // A discarded value and a document of another kind, such as an array, get the same message.
  if (raw.is_discarded() || !raw.is_object())
    throw UpdaterError("the updater response is not a JSON object");

  Manifest manifest;
  auto version = optional_string(raw, "version");
  if (!version) throw UpdaterError("the `version` field was not set on the updater response");
  auto parsed = parse_version(*version);
  if (!parsed)
    throw UpdaterError("the `version` field of the updater response is not a semantic version: " +
                       *version);
  manifest.version = *version;
  manifest.parsed_version = *parsed;
  manifest.notes = optional_string(raw, "notes");
  manifest.pub_date = optional_string(raw, "pub_date");
  if (manifest.pub_date && !is_rfc3339(*manifest.pub_date))
    throw UpdaterError("the `pub_date` field of the updater response is not an RFC 3339 date: " +
                       *manifest.pub_date);

  // A null `platforms` counts as absent. An empty object counts as present, so the top-level `url`
  // is then not read and select_package finds no key.
  if (auto it = raw.find("platforms"); it != raw.end() && !it->is_null()) {
    if (!it->is_object())
      throw UpdaterError("the `platforms` field of the updater response is not an object");
    auto& platforms = manifest.platforms.emplace();
    // Each entry is checked, also those for other systems, so one incomplete platform refuses the
    // whole manifest.
    for (const auto& [key, entry] : it->items()) platforms.emplace(key, read_platform(key, entry));
  } else {
    auto url = optional_string(raw, "url");
    if (!url) throw UpdaterError("the `url` field was not set on the updater response");
    auto signature = optional_string(raw, "signature");
    if (!signature) throw UpdaterError("the `signature` field was not set on the updater response");
    manifest.package = PackageSource{*url, *signature};
  }
  // Moved last, because the lookups above still read from it.
  manifest.raw = std::move(raw);
  return manifest;
}

// The order of the keys is the order of preference. Without platforms the package is dereferenced
// unchecked, which holds for manifests from read_manifest; one built by hand must set it.
PackageSource select_package(const Manifest& manifest, const std::vector<std::string>& keys) {
  if (!manifest.platforms) return *manifest.package;
  for (const auto& key : keys)
    if (auto it = manifest.platforms->find(key); it != manifest.platforms->end()) return it->second;
  std::string list;
  for (const auto& key : keys) list += (list.empty() ? "\"" : ", \"") + key + "\"";
  throw UpdaterError("None of the fallback platforms `[" + list +
                     "]` were found in the response `platforms` object");
}

}  // namespace qimo::updater
