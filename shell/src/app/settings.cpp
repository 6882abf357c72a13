/*
 * Builds the text of the content-security policy from a small set of outside origins. The build's
 * update address goes into a PolicyOrigins, origin_of cuts it down to scheme, host and port, and
 * content_security_policy joins the result with fixed sources. The functions share no state, so
 * they can be called in any order.
 */
#include "app/settings.h"

#include <initializer_list>

namespace qimo::app {

PolicyOrigins build_policy_origins() {
  PolicyOrigins origins;
  origins.update_endpoint = QIMO_UPDATE_ENDPOINT_TEXT;
  return origins;
}

std::string origin_of(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  const auto authority_end = url.find_first_of("/?#", scheme_end + 3);
  std::string_view origin = url.substr(0, authority_end);
  // Credentials never belong in a policy.
  if (const auto at = origin.find('@'); at != std::string_view::npos) {
    return std::string(url.substr(0, scheme_end + 3)) + std::string(origin.substr(at + 1));
  }
  return std::string(origin);
}

std::string content_security_policy(const PolicyOrigins& origins) {
  std::string policy;
  auto directive = [&](std::string_view name, std::initializer_list<std::string> sources) {
    if (!policy.empty()) policy += ' ';
    policy += name;
    for (const std::string& source : sources) {
      // An empty source is skipped, so an update address without a scheme just adds nothing to
      // connect-src.
      if (!source.empty()) policy += ' ' + source;
    }
    policy += ';';
  };
  directive("default-src", {"'self'", origins.backend});
  directive("script-src", {"'self'", "'unsafe-inline'"});
  // The fonts come with the product: nothing on screen is fetched from the internet.
  directive("style-src", {"'self'", "'unsafe-inline'"});
  directive("font-src", {"'self'", "data:"});
  directive("img-src", {"'self'", "data:", "blob:"});
  directive("connect-src", {"'self'", origins.backend, origin_of(origins.update_endpoint)});
  return policy;
}

}  // namespace qimo::app
