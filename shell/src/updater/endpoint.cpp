/*
 * Fills the placeholders of an endpoint URL and answers two questions about URLs, whether one is
 * https and which file name it ends in. All of it is plain text work without shared state, and
 * malformed input is passed through or gives an empty result rather than an error.
 */
#include "endpoint.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace qimo::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a value that itself contains `from` cannot
  // cause an endless loop.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

int hex_value(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isdigit(u)) return c - '0';
  // For 'B' this is 'b' - 'a' + 10 = 11.
  if (std::isxdigit(u)) return std::tolower(u) - 'a' + 10;
  return -1;
}

}  // namespace

std::string fill_placeholders(std::string url, const EndpointValues& values) {
  const std::pair<std::string_view, const std::string&> table[] = {
      {"current_version", values.current_version},
      {"target", values.target},
      {"arch", values.arch},
      {"bundle_type", values.bundle_type},
  };
  // Handles braces that were percent-encoded, as in "%7B%7Btarget%7D%7D"; the second pass takes
  // the literal "{{target}}".
  for (const auto& [name, value] : table)
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : table) replace_all(url, "{{" + std::string(name) + "}}", value);
  return url;
}

bool is_https_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  return url.size() > scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string url_file_name(std::string_view url) {
  // The query goes first so that a slash inside it is not taken for a path separator:
  // "/a/My%20App.exe?x=b/c" gives "My App.exe".
  url = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
    const size_t path = url.find('/');
    // A URL with a host but no path gives an empty name, not the host.
    url = path == std::string_view::npos ? std::string_view() : url.substr(path);
  }
  // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
  // text.
  const std::string_view segment = url.substr(url.find_last_of('/') + 1);
  std::string name;
  for (size_t i = 0; i < segment.size(); ++i) {
    // An incomplete or non-hex escape, such as "%2" at the end or "%zz", is copied unchanged.
    if (segment[i] == '%' && i + 2 < segment.size() && hex_value(segment[i + 1]) >= 0 &&
        hex_value(segment[i + 2]) >= 0) {
      name.push_back(static_cast<char>(hex_value(segment[i + 1]) * 16 + hex_value(segment[i + 2])));
      i += 2;
    } else {
      name.push_back(segment[i]);
    }
  }
  return name;
}

}  // namespace qimo::updater
