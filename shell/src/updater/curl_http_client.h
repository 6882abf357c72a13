#pragma once

#include <optional>
#include <string>

#include "http_client.h"

namespace qimo::updater {

struct CurlHttpOptions {
  std::string user_agent = "qimo-erp-desktop-updater";
  // A PEM bundle of certificate authorities used in place of the system's; certificate and host
  // name checks stay on either way.
  std::optional<std::string> ca_file;
};

// libcurl, https only (redirects too), certificate and host checks always on.
class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(CurlHttpOptions options = {});
  void get(const HttpRequest& request, const HttpResponseHandler& handler) override;

 private:
  CurlHttpOptions options_;
};

}  // namespace qimo::updater
