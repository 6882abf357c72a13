/*
 * Parses version text and orders two versions by semantic versioning precedence. parse_version
 * cuts the text from the back, first the build, then the pre-release, then the three core numbers,
 * and returns nothing once a part is malformed. The comparison relies on those checks: it ranks
 * numeric identifiers by length, which works only without leading zeros.
 */
#include "version.h"

#include <algorithm>
#include <charconv>

namespace qimo::updater {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "0" gives 0; "01" (leading zero) and "18446744073709551616" (one past 64 bits) give nothing.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Empty parts are kept, "a..b" giving three and "" one, so that the callers can reject them. The
// parts are views into the text behind `s` and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.push_back(
        s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// "9" against "10" compares the lengths 1 and 2 and gives less, where a text comparison would give
// greater.
std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = is_digits(a), b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  Version v;
  // The build goes first because it may contain a dash itself: "1.0.0+a-b" has no pre-release.
  if (size_t plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    for (auto part : split(build, '.'))
      if (!is_identifier(part)) return std::nullopt;
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  // The first dash starts the pre-release and later ones belong to identifiers: "1.0.0-rc-1.2"
  // gives "rc-1" and "2".
  if (size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      // Numeric identifiers must also pass parse_number, so "1.0.0-01" is refused although the
      // build in "1.0.0+01" is accepted.
      if (!is_identifier(part) || (is_digits(part) && !parse_number(part))) return std::nullopt;
      v.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = parse_number(core[0]), minor = parse_number(core[1]), patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

// In the release test below, true ranks above false, so the side with the empty list is the
// greater.
std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release outranks any of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() <=> b.pre_release.empty();
  const size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < n; ++i)
    if (auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  // With all shared identifiers equal, the longer list ranks higher: alpha is below alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace qimo::updater
