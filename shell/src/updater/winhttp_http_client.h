#pragma once

#include <string>

#include "http_client.h"

namespace qimo::updater {

struct WinHttpOptions {
  std::wstring user_agent = L"qimo-erp-desktop-updater";
};

// Windows' own HTTP stack (WinHTTP): https only (redirects too, never down to http), the system
// certificate store, certificate and host-name checks always on. Failures carry the same words as
// the libcurl client's, so the page sorts them alike.
class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(WinHttpOptions options = {});
  void get(const HttpRequest& request, const HttpResponseHandler& handler) override;

 private:
  WinHttpOptions options_;
};

}  // namespace qimo::updater
