// The shell's identity, its one window and its security policy. All of it is
// built into the executable; the installation's values come from
// config/build.env through CMake.
#pragma once

#include <string>
#include <string_view>

namespace qimo::app {

struct Identity {
  std::string_view product_name = "QIMO ERP";
  std::string_view version = QIMO_VERSION_TEXT;
  std::string_view identifier = "com.qimo.erp";
  std::string_view package_name = "qimo-erp-desktop";
  std::string_view authors = "QIMO ERP Engineering Team";
  std::string_view description = "QIMO ERP — Production & Workshop Control System Desktop";
};

struct WindowSettings {
  std::string_view label = "main";
  std::string_view title = "QIMO ERP — نظام إدارة المطبعة والورشة";
  // Preferred size and floor; the opening size also stays within 90% of the
  // screen's work area and is centred (app/window_placement).
  int width = 1440;
  int height = 900;
  int min_width = 1280;
  int min_height = 720;
  bool centered = true;
  bool resizable = true;
  bool zoom_shortcuts = false;  // WebKitGTK has none of its own; nothing to turn off
  bool private_profile = false;
};

// Where the content-security policy gets its outside origins.
struct PolicyOrigins {
  std::string backend = "http://127.0.0.1:3000";
  std::string update_endpoint;  // full https address of the manifest
};

// The build's own values (config/build.env).
PolicyOrigins build_policy_origins();

// "scheme://host[:port]" of an absolute URL; empty when it has none.
std::string origin_of(std::string_view url);

// The content-security policy sent with every document the shell serves.
std::string content_security_policy(const PolicyOrigins& origins);

// The application origin of the Linux host; never changes between versions,
// since the page's storage is keyed on it.
inline constexpr std::string_view kLinuxAppScheme = "qimo";
inline constexpr std::string_view kLinuxAppOrigin = "qimo://app";

// The leading words of the one fatal error.
inline constexpr std::string_view kFatalErrorPrefix = "error while running QIMO ERP";

}  // namespace qimo::app
