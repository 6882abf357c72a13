// Where the web view may go. The window shows the shell's own pages only: a
// link or window.open to a web site opens in the user's browser (when the
// user clicked it) or is refused, and no second web view window is made.
#pragma once

#include <string>
#include <string_view>

namespace qimo::app {

struct NavigationRequest {
  std::string_view uri;
  bool new_window = false;    // window.open or a link with a target
  bool user_gesture = false;  // the user clicked or pressed a key
  // The window's own page rather than a frame inside it. A host that cannot
  // tell leaves it set: the stricter rule then applies.
  bool top_level = true;
};

enum class NavigationVerdict {
  kAllow,        // stays in the web view
  kOpenOutside,  // handed to the system's browser, the web view stays
  kRefuse,       // dropped with a log line
};

// `own_prefix` is the application origin followed by "/". The top level stays
// on the application origin: "about:" documents are allowed only in frames.
NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view own_prefix);

// The log line of a refused or handed-over navigation (the address is cut short).
std::string navigation_log_line(const NavigationRequest& request, NavigationVerdict verdict);

}  // namespace qimo::app
