/*
 * Screens a request from its method and headers in a fixed order: Host, then Origin, then the
 * media type of a write. The first failed test decides the status. Host and Origin are both
 * matched against the list that own_hosts builds from the settings on each call, and nothing is
 * kept between calls.
 */
#include "request_guard.h"

#include <algorithm>
#include <cctype>

namespace qimo {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The names the service answers to, each with its port.
std::vector<std::string> own_hosts(const Settings& settings) {
  std::string port = ":" + std::to_string(settings.port);
  std::vector<std::string> hosts = {"127.0.0.1" + port, "localhost" + port, "[::1]" + port};
  std::string configured = lower(settings.host);
  // An IPv6 literal needs brackets before a port can follow it: fe80::1 with port 8080 becomes
  // [fe80::1]:8080.
  if (configured.find(':') != std::string::npos && configured.front() != '[') {
    configured = "[" + configured + "]";
  }
  hosts.push_back(configured + port);
  // Clients leave the default port out of an http address, so on port 80 the bare names are added
  // too. The count is fixed before the loop because the loop itself grows the list.
  if (settings.port == 80) {
    for (size_t i = 0, n = hosts.size(); i < n; ++i) {
      hosts.push_back(hosts[i].substr(0, hosts[i].size() - port.size()));
    }
  }
  return hosts;
}

bool host_allowed(const Settings& settings, const std::string& host) {
  auto hosts = own_hosts(settings);
  return std::find(hosts.begin(), hosts.end(), lower(host)) != hosts.end();
}

bool is_write(const std::string& method) {
  return method == "POST" || method == "PATCH" || method == "PUT" || method == "DELETE";
}

// The media type without parameters, in lower case.
std::string media_type(const std::string& content_type) {
  std::string type = lower(content_type.substr(0, content_type.find(';')));
  auto begin = type.find_first_not_of(" \t");
  // A blank type must stop here, since substr throws when it starts at npos.
  if (begin == std::string::npos) return {};
  return type.substr(begin, type.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

bool origin_trusted(const Settings& settings, const std::string& origin) {
  const auto& app = settings.cors_origins;
  // Configured origins must match exactly, letter case included; only the service's own are
  // compared in lower case.
  if (std::find(app.begin(), app.end(), origin) != app.end()) return true;
  for (const auto& host : own_hosts(settings)) {
    if (lower(origin) == "http://" + host) return true;
  }
  return false;
}

std::optional<ApiError> screen_request(const Settings& settings, const httplib::Request& request) {
  if (!host_allowed(settings, request.get_header_value("Host"))) {
    return ApiError{421, "تم رفض الطلب: عنوان الخادم المطلوب غير معروف لهذه الخدمة"};
  }
  if (request.method == "OPTIONS") return std::nullopt;
  // A missing Origin passes, as browsers omit it on ordinary same-origin GETs.
  if (request.has_header("Origin") &&
      !origin_trusted(settings, request.get_header_value("Origin"))) {
    return ApiError{403, "تم رفض الطلب: مصدره ليس تطبيق QIMO"};
  }
  if (is_write(request.method)) {
    // Screened before the body is read: its headers tell whether one comes.
    bool has_body =
        request.has_header("Transfer-Encoding") ||
        (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0");
    bool has_type = request.has_header("Content-Type");
    bool json = media_type(request.get_header_value("Content-Type")) == "application/json";
    // A bodiless DELETE without a type passes, while text/plain is refused even with no body.
    // Browsers send a cross-site form without a preflight, but not application/json.
    if ((has_type && !json) || (!has_type && has_body)) {
      return ApiError{415, "نوع البيانات المرسلة غير مقبول؛ يجب إرسالها بصيغة JSON"};
    }
  }
  return std::nullopt;
}

}  // namespace qimo
