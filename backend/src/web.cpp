/*
 * Sets the server's limits, screening, cross-origin headers and JSON error bodies, and serves the
 * web client through catch-all routes. A request meets the pre-routing handler first, which
 * refuses it, answers an OPTIONS request or lets routing go on; the post-routing handler then adds
 * headers for listed origins before the answer is sent. httplib tries routes in the order they
 * were registered, so the catch-all patterns have to be added after the endpoints or they would
 * take the endpoints' requests.
 */
#include "web.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "api.h"
#include "http_server.h"
#include "platform/platform.h"
#include "request_guard.h"

namespace qimo {

namespace fs = std::filesystem;

namespace {

// The origin must equal a configured entry exactly, scheme and port included. A request without an
// Origin header gives an empty string and is not allowed.
bool origin_allowed(const Settings& settings, const std::string& origin) {
  return !origin.empty() && std::find(settings.cors_origins.begin(), settings.cors_origins.end(),
                                      origin) != settings.cors_origins.end();
}

std::string content_type(const fs::path& file) {
  // Keys are lower case with the leading dot, as extension() returns it. A type missing here is
  // sent as application/octet-stream, so a new kind of asset needs an entry.
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
  };
  auto it = kTypes.find(file.extension().string());
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

bool read_file(const fs::path& file, std::string& out) {
  // Binary mode keeps images and fonts intact on Windows, where text mode would translate line
  // endings.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

// The request path as a file under the dist folder, or empty when it tries to
// leave it or names no file.
fs::path file_for(const fs::path& root, const std::string& request_path) {
  // Dropping the leading slash is essential: joining root with an absolute path would discard
  // root. "/assets/app.js" becomes assets/app.js under root.
  fs::path relative = fs::path(request_path).relative_path();
  for (const auto& part : relative) {
    // Only a whole part equal to ".." is refused, so a name such as "a..b" still works. An
    // embedded NUL would cut the name short in system calls.
    if (part == ".." || part.string().find('\0') != std::string::npos) return {};
  }
  fs::path candidate = root / relative;
  std::error_code error;
  // The error_code overload reports failure as false instead of throwing. A directory is not a
  // regular file either, so "/" gives an empty path and the caller falls back to index.html.
  if (!fs::is_regular_file(candidate, error)) return {};
  return candidate;
}

}  // namespace

void configure_http(httplib::Server& server, const Settings& settings) {
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_tcp_nodelay(true);  // answers go out at once, not after a delayed ACK
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);
  server.set_keep_alive_max_count(1000);

  // The handlers capture settings by value because they run long after this function has returned.
  server.set_pre_routing_handler(
      [settings](const httplib::Request& request, httplib::Response& response) {
        if (auto refusal = screen_request(settings, request)) {
          // Refused before its body is read: the connection ends with the answer.
          close_after_answer();
          response.set_header("Connection", "close");
          send_envelope_error(response, refusal->status, refusal->message);
          return httplib::Server::HandlerResponse::Handled;
        }
        // Unhandled passes the request on to the routes. OPTIONS is answered here with 204 and no
        // body, and the post-routing handler adds its headers.
        if (request.method != "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
        response.status = 204;
        return httplib::Server::HandlerResponse::Handled;
      });

  server.set_post_routing_handler([settings](const httplib::Request& request,
                                             httplib::Response& response) {
    std::string origin = request.get_header_value("Origin");
    // Without these headers a browser withholds the answer from the calling page. Vary tells
    // caches that the answer depends on the origin.
    if (!origin_allowed(settings, origin)) return;
    response.set_header("Access-Control-Allow-Origin", origin);
    response.set_header("Vary", "Origin");
    // The board revalidates its copy by the list's ETag.
    response.set_header("Access-Control-Expose-Headers", "ETag");
    if (request.method == "OPTIONS") {
      response.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      response.set_header("Access-Control-Allow-Headers",
                          "Authorization, Content-Type, If-None-Match");
      response.set_header("Access-Control-Max-Age", "600");
    }
  });

  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& response) {
        // An endpoint that wrote its own error body keeps it; only empty error answers, such as
        // those for an unmatched path, get the envelope.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const char* message = "تعذر تنفيذ الطلب";
        if (response.status == 404) message = "المسار المطلوب غير موجود";
        if (response.status == 413) message = "حجم البيانات المرسلة أكبر من المسموح";
        if (response.status == 400) message = "طلب غير صالح";
        if (response.status >= 500) message = "حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.";
        send_envelope_error(response, response.status, message);
        return httplib::Server::HandlerResponse::Handled;
      }));

  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        // The exception's text is left out of the answer, so internal details do not reach the
        // client.
        send_envelope_error(response, 500, "حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.");
      });
}

void serve_web_client(httplib::Server& server, const std::string& dist_dir) {
  auto unknown = [](const httplib::Request&, httplib::Response& response) {
    send_envelope_error(response, 404, "المسار المطلوب غير موجود");
  };
  server.Post(R"(/.*)", unknown);
  server.Patch(R"(/.*)", unknown);
  server.Delete(R"(/.*)", unknown);
  server.Put(R"(/.*)", unknown);
  fs::path root = platform::path_from_utf8(dist_dir);
  server.Get(R"(/.*)", [root](const httplib::Request& request, httplib::Response& response) {
    // Without this check an unknown API path would receive index.html with a success status, which
    // a caller expecting JSON could not use.
    if (request.path.rfind("/api/", 0) == 0) {
      send_envelope_error(response, 404, "المسار المطلوب غير موجود");
      return;
    }
    fs::path file = file_for(root, request.path);
    // A path such as "/orders/5" names no file, so the page is served and the client's own routing
    // takes over.
    bool fallback = file.empty();
    if (fallback) file = root / "index.html";
    std::string body;
    if (!read_file(file, body)) {
      response.status = 404;
      response.set_content("QIMO ERP: the web client is not built (run make build).",
                           "text/plain; charset=utf-8");
      return;
    }
    // Hashed bundles never change; the page itself must always be fresh.
    bool immutable = !fallback && request.path.rfind("/assets/", 0) == 0;
    // A missing file under /assets/ is answered with index.html. Leaving the fallback out of the
    // immutable case stops that page from being cached under the asset's path for 31536000
    // seconds, a year.
    response.set_header("Cache-Control",
                        immutable ? "public, max-age=31536000, immutable" : "no-cache");
    response.set_content(std::move(body), content_type(file).c_str());
  });
}

}  // namespace qimo
