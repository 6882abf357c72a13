/*
 * Performs one blocking HTTPS GET per call and passes the response to the handler as it arrives,
 * first the head and then the body in pieces. libcurl delivers data to a callback that shares a
 * Transfer record with the calling method. An exception from the handler must not unwind through
 * libcurl's C code, so it is parked in that record and rethrown once the transfer has stopped.
 * Transport failures become an UpdaterError with libcurl's wording.
 */
#include "curl_http_client.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "errors.h"

namespace qimo::updater {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State shared with libcurl's callbacks for one transfer.
struct Transfer {
  // Borrowed: the unique_ptr in `get` owns the handle.
  CURL* handle;
  const HttpResponseHandler& handler;
  bool head_sent = false;
  bool body_wanted = true;
  std::exception_ptr failure;

  HttpResponseHead read_head() const {
    HttpResponseHead head;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    // libcurl reports -1 for an unknown length; `content_length` then stays unset.
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0)
      head.content_length = static_cast<std::uint64_t>(length);
    return head;
  }

  void send_head() {
    if (head_sent) return;
    // Set before the handler runs, so the head is passed on at most once even if the handler
    // throws.
    head_sent = true;
    body_wanted = handler.head(read_head());
  }
};

// Returning anything but `length` makes libcurl stop with CURLE_WRITE_ERROR. Both a declined body
// and a caught exception use that, and `get` tells them apart by the Transfer's fields.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  try {
    transfer.send_head();
    if (!transfer.body_wanted) return 0;
    transfer.handler.body({reinterpret_cast<const std::uint8_t*>(data), length});
    return length;
  } catch (...) {
    transfer.failure = std::current_exception();
    return 0;  // aborts the transfer; the failure is rethrown after curl_easy_perform
  }
}

// The detail libcurl wrote ("Could not resolve host: ...", "Operation too slow. ...") and the
// failure's general text ("Timeout was reached", "SSL connect error") when the detail does not
// already hold it: the page tells network failures by these words.
std::string transport_failure(const std::string& url, CURLcode result, const char* detail) {
  const std::string general = curl_easy_strerror(result);
  // With no detail the general text stands alone, and the test below adds no bracket.
  std::string text = detail && detail[0] ? detail : general;
  if (text.find(general) == std::string::npos) text += " (" + general + ")";
  return "error sending request for url (" + url + "): " + text;
}

// The global set-up must come before other libcurl use, and call_once keeps two threads from
// running it together.
void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHttpClient::CurlHttpClient(CurlHttpOptions options) : options_(std::move(options)) {
  initialise_curl_once();
}

// The HTTP status is not judged here: a 404 reaches the handler's head like any other response,
// and only transport failures throw.
void CurlHttpClient::get(const HttpRequest& request, const HttpResponseHandler& handler) {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) throw UpdaterError("could not start an HTTP request");
  CURL* h = handle.get();

  std::unique_ptr<curl_slist, HeaderListDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    const std::string line = name + ": " + value;
    // libcurl copies the line and returns the list's head. On failure it returns null and the old
    // list still belongs to `headers`.
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) throw UpdaterError("could not build the request headers");
    // The grown list contains the old one, so ownership is given up first; a plain reset would
    // free the nodes still in use.
    headers.release();
    headers.reset(grown);
  }

  // Both this record and the error buffer are used by libcurl during the transfer, so they must
  // live until curl_easy_perform returns.
  Transfer transfer{h, handler, false, true, nullptr};
  char error_text[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options_.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, options_.ca_file->c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  // Bounds the whole transfer in milliseconds, whereas the stall limit below counts seconds of
  // silence and lets a slow but steady download go on.
  if (request.timeout)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  if (request.proxy) curl_easy_setopt(h, CURLOPT_PROXY, request.proxy->c_str());
  if (request.stall_timeout) {
    // Less than one byte a second over the whole period: nothing arrived.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout->count()));
  }
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode result = curl_easy_perform(h);
  // Checked first, because a parked exception also shows up as CURLE_WRITE_ERROR and its own
  // message would be lost.
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  // The handler declined the body after seeing the head, which counts as a normal end.
  if (result == CURLE_WRITE_ERROR && !transfer.body_wanted) return;
  if (result != CURLE_OK) throw UpdaterError(transport_failure(request.url, result, error_text));
  transfer.send_head();  // an empty body never reached the write callback
}

}  // namespace qimo::updater
