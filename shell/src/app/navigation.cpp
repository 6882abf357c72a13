/*
 * Decides what happens when a page wants to navigate or open a window: load it in place, hand it
 * to the system browser, or refuse it. The decision rests only on the request and the app's own
 * address prefix, and a second function words the outcome for the log.
 */
#include "app/navigation.h"

#include <algorithm>
#include <cctype>

namespace qimo::app {

namespace {

// The size test runs first, so the comparison cannot read past a short text. The casts matter
// because tolower is undefined for negative char values.
bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

bool is_web_address(std::string_view uri) {
  return starts_with_no_case(uri, "https://") || starts_with_no_case(uri, "http://");
}

// Frames the page makes itself (an iframe's srcdoc, an empty frame) stay
// local; the window's own page never becomes one (it would replace the app).
bool is_local_frame_document(const NavigationRequest& request) {
  return !request.top_level && (request.uri == "about:blank" || request.uri == "about:srcdoc");
}

}  // namespace

NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view own_prefix) {
  // New windows are settled before the own-prefix test, so none is allowed inside the app, not
  // even for its own pages.
  if (request.new_window) {
    return is_web_address(request.uri) && request.user_gesture ? NavigationVerdict::kOpenOutside
                                                               : NavigationVerdict::kRefuse;
  }
  if (request.uri.starts_with(own_prefix) || is_local_frame_document(request)) {
    return NavigationVerdict::kAllow;
  }
  // A web address leaves for the browser only after a user gesture; a page that redirects itself
  // there is refused.
  return is_web_address(request.uri) && request.user_gesture ? NavigationVerdict::kOpenOutside
                                                             : NavigationVerdict::kRefuse;
}

std::string navigation_log_line(const NavigationRequest& request, NavigationVerdict verdict) {
  constexpr std::size_t kShown = 200;
  // A 250-character address is logged as its first 200 characters and "...".
  std::string uri(request.uri.substr(0, kShown));
  if (request.uri.size() > kShown) uri += "...";
  const char* what = request.new_window ? "a new window" : "a navigation";
  if (verdict == NavigationVerdict::kOpenOutside) {
    return std::string("[QIMO Desktop] Opening in the system browser ") + what + " to " + uri;
  }
  return std::string("[QIMO Desktop] Refused ") + what + " to " + uri;
}

}  // namespace qimo::app
