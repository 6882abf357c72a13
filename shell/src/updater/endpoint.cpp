#include "endpoint.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace qimo::updater {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string fillPlaceholders(std::string url, const EndpointValues& values) {
  const std::pair<std::string_view, const std::string&> table[] = {
      {"current_version", values.currentVersion},
      {"target", values.target},
      {"arch", values.arch},
      {"bundle_type", values.bundleType},
  };
  for (const auto& [name, value] : table)
    replaceAll(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : table) replaceAll(url, "{{" + std::string(name) + "}}", value);
  return url;
}

bool isHttpsUrl(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  return url.size() > scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace qimo::updater
