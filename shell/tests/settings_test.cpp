// The content-security policy.
#include "app/settings.h"

#include <gtest/gtest.h>

namespace qimo::app {
namespace {

TEST(ContentSecurityPolicy, ExactTextFromTheOrigins) {
  PolicyOrigins origins;
  origins.update_endpoint = "https://updates.example.com/desktop/latest.json";
  EXPECT_EQ(content_security_policy(origins),
            "default-src 'self' http://127.0.0.1:3000; "
            "script-src 'self' 'unsafe-inline'; "
            "style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; "
            "img-src 'self' data: blob:; "
            "connect-src 'self' http://127.0.0.1:3000 https://updates.example.com;");
}

TEST(ContentSecurityPolicy, BuildSettingsFillEveryOrigin) {
  const std::string policy = content_security_policy(build_policy_origins());
  EXPECT_EQ(policy.find("  "), std::string::npos);
  EXPECT_NE(policy.find("connect-src 'self' http://127.0.0.1:3000 https://"), std::string::npos);
  // Fonts and styles come with the product only.
  EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline';"), std::string::npos);
  EXPECT_NE(policy.find("font-src 'self' data:;"), std::string::npos);
}

TEST(OriginOf, KeepsSchemeHostAndPortOnly) {
  EXPECT_EQ(origin_of("https://u.example:8443/a/latest.json?x=1"), "https://u.example:8443");
  EXPECT_EQ(origin_of("https://user:secret@u.example/latest.json"), "https://u.example");
  EXPECT_EQ(origin_of("https://fonts.example.com"), "https://fonts.example.com");
  EXPECT_EQ(origin_of("not a url"), "");
}

}  // namespace
}  // namespace qimo::app
