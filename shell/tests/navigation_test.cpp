// Where the web view may go: only the shell's own pages stay in the window.
#include "app/navigation.h"

#include <gtest/gtest.h>

namespace qimo::app {
namespace {

TEST(Navigation, OnlyTheAppOriginStaysInTheWindow) {
  using V = NavigationVerdict;
  struct Case {
    const char* uri;
    bool new_window, user_gesture;
    V verdict;
    bool top_level = true;
  } cases[] = {
      {"qimo://app/", false, false, V::kAllow},
      {"qimo://app/orders?x=1", false, true, V::kAllow},
      // A frame's own documents stay; the window's page never becomes one.
      {"about:srcdoc", false, false, V::kAllow, false},
      {"about:blank", false, false, V::kAllow, false},
      {"about:srcdoc", false, false, V::kRefuse},
      {"about:blank", false, true, V::kRefuse},
      {"about:blank#x", false, false, V::kRefuse, false},
      // A link the user clicks, in the window or for a new one: the system's browser.
      {"https://example.org/help", false, true, V::kOpenOutside},
      {"HTTP://example.org/", true, true, V::kOpenOutside},
      // A script sending the page away or opening windows on its own: refused.
      {"https://example.org/", false, false, V::kRefuse},
      {"http://127.0.0.1:3000/", false, false, V::kRefuse},
      {"https://example.org/", true, false, V::kRefuse},
      // Never a second web view, not even of the shell's own pages.
      {"qimo://app/", true, true, V::kRefuse},
      {"qimo://app.evil/", false, true, V::kRefuse},
      {"qimo://application/", false, true, V::kRefuse},
      {"file:///etc/passwd", false, true, V::kRefuse},
      {"data:text/html,<b>x</b>", false, true, V::kRefuse},
      {"javascript:alert(1)", false, true, V::kRefuse},
      {"ftp://example.org/", false, true, V::kRefuse},
      {"", false, true, V::kRefuse},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_navigation({c.uri, c.new_window, c.user_gesture, c.top_level}, "qimo://app/"),
              c.verdict)
        << c.uri << " new_window=" << c.new_window << " gesture=" << c.user_gesture
        << " top_level=" << c.top_level;
  }
}

TEST(Navigation, LogLinesNameTheAddressCutShort) {
  EXPECT_EQ(navigation_log_line({"https://example.org/", true, false}, NavigationVerdict::kRefuse),
            "[QIMO Desktop] Refused a new window to https://example.org/");
  EXPECT_EQ(
      navigation_log_line({"https://example.org/", false, true}, NavigationVerdict::kOpenOutside),
      "[QIMO Desktop] Opening in the system browser a navigation to https://example.org/");
  const std::string long_uri = "https://example.org/" + std::string(1000, 'a');
  EXPECT_EQ(navigation_log_line({long_uri, false, false}, NavigationVerdict::kRefuse).size(),
            std::string("[QIMO Desktop] Refused a navigation to ").size() + 203);
}

}  // namespace
}  // namespace qimo::app
