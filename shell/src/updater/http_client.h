#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qimo::updater {

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::chrono::milliseconds> timeout;  // the whole transfer
  std::optional<std::string> proxy;
  // Ends the transfer when no byte has arrived for this long.
  std::optional<std::chrono::seconds> stall_timeout;
};

struct HttpResponseHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;  // absent when the server sends none
};

// Receives one response: the head once, then the body piece by piece. `head` returns false when
// the body is not wanted (the transfer then stops without error).
struct HttpResponseHandler {
  std::function<bool(const HttpResponseHead&)> head;
  std::function<void(std::span<const std::uint8_t>)> body;
};

// A GET-only HTTPS client. Transport failures (connection, certificate, time-out) throw
// UpdaterError, whose message carries the transport's own words (the page sorts failures by
// them); exceptions thrown by the handler propagate unchanged.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual void get(const HttpRequest& request, const HttpResponseHandler& handler) = 0;
};

}  // namespace qimo::updater
