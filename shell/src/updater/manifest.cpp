#include "manifest.hpp"

#include <cctype>

#include "common/bounded_json.h"
#include "errors.hpp"

namespace qimo::updater {
namespace {

using nlohmann::json;

std::optional<std::string> optionalString(const json& object, const char* field) {
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw UpdaterError(std::string("the `") + field +
                       "` field of the updater response is not a string");
  return it->get<std::string>();
}

PackageSource readPlatform(const std::string& key, const json& entry) {
  auto field = [&](const char* name) {
    if (!entry.is_object() || !entry.contains(name) || !entry[name].is_string())
      throw UpdaterError("the `" + std::string(name) + "` field of platform `" + key +
                         "` was not set on the updater response");
    return entry[name].get<std::string>();
  };
  return PackageSource{field("url"), field("signature")};
}

bool digitsAt(std::string_view s, size_t at, size_t count) {
  if (at + count > s.size()) return false;
  for (size_t i = at; i < at + count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

int numberAt(std::string_view s, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) value = value * 10 + (s[i] - '0');
  return value;
}

bool isLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

bool isRfc3339(std::string_view s) {
  // date-time = YYYY-MM-DD ("T" / "t" / " ") hh:mm:ss [.frac] ("Z" / "z" / +hh:mm / -hh:mm)
  if (!digitsAt(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' ||
      !digitsAt(s, 8, 2) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digitsAt(s, 11, 2) ||
      s[13] != ':' || !digitsAt(s, 14, 2) || s[16] != ':' || !digitsAt(s, 17, 2))
    return false;
  const int year = numberAt(s, 0, 4), month = numberAt(s, 5, 2), day = numberAt(s, 8, 2);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  if (day > kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0)) return false;
  if (numberAt(s, 11, 2) > 23 || numberAt(s, 14, 2) > 59 || numberAt(s, 17, 2) > 60) return false;
  size_t at = 19;
  if (s[at] == '.') {
    size_t digits = 0;
    while (at + 1 + digits < s.size() &&
           std::isdigit(static_cast<unsigned char>(s[at + 1 + digits])))
      ++digits;
    if (digits == 0) return false;
    at += 1 + digits;
  }
  std::string_view zone = s.substr(at);
  if (zone == "Z" || zone == "z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digitsAt(zone, 1, 2) &&
         zone[3] == ':' && digitsAt(zone, 4, 2) && numberAt(zone, 1, 2) <= 23 &&
         numberAt(zone, 4, 2) <= 59;
}

Manifest readManifest(std::string_view body) {
  // Read with a depth limit: whoever controls the update server must not be able to crash the
  // shell, which checks at every start, with a deeply nested document.
  json raw;
  if (json_limits::parse_bounded(body, kMaxManifestDepth, raw) ==
      json_limits::ParseOutcome::kTooDeep)
    throw UpdaterError("the updater response is nested deeper than " +
                       std::to_string(kMaxManifestDepth) + " levels");
  if (raw.is_discarded() || !raw.is_object())
    throw UpdaterError("the updater response is not a JSON object");

  Manifest manifest;
  auto version = optionalString(raw, "version");
  if (!version) throw UpdaterError("the `version` field was not set on the updater response");
  auto parsed = parseVersion(*version);
  if (!parsed)
    throw UpdaterError("the `version` field of the updater response is not a semantic version: " +
                       *version);
  manifest.version = *version;
  manifest.parsedVersion = *parsed;
  manifest.notes = optionalString(raw, "notes");
  manifest.pubDate = optionalString(raw, "pub_date");
  if (manifest.pubDate && !isRfc3339(*manifest.pubDate))
    throw UpdaterError("the `pub_date` field of the updater response is not an RFC 3339 date: " +
                       *manifest.pubDate);

  if (auto it = raw.find("platforms"); it != raw.end() && !it->is_null()) {
    if (!it->is_object())
      throw UpdaterError("the `platforms` field of the updater response is not an object");
    auto& platforms = manifest.platforms.emplace();
    for (const auto& [key, entry] : it->items()) platforms.emplace(key, readPlatform(key, entry));
  } else {
    auto url = optionalString(raw, "url");
    if (!url) throw UpdaterError("the `url` field was not set on the updater response");
    auto signature = optionalString(raw, "signature");
    if (!signature) throw UpdaterError("the `signature` field was not set on the updater response");
    manifest.package = PackageSource{*url, *signature};
  }
  manifest.raw = std::move(raw);
  return manifest;
}

PackageSource selectPackage(const Manifest& manifest, const std::vector<std::string>& keys) {
  if (!manifest.platforms) return *manifest.package;
  for (const auto& key : keys)
    if (auto it = manifest.platforms->find(key); it != manifest.platforms->end()) return it->second;
  std::string list;
  for (const auto& key : keys) list += (list.empty() ? "\"" : ", \"") + key + "\"";
  throw UpdaterError("None of the fallback platforms `[" + list +
                     "]` were found in the response `platforms` object");
}

}  // namespace qimo::updater
