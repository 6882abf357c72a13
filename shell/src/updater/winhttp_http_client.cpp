/*
 * Performs one blocking HTTPS GET through WinHTTP and streams the answer to a handler. get splits
 * the URL, sets the session's limits, sends the request, hands over status and length, and then
 * passes on the body piece by piece until it ends or the handler declines it. Failures to connect,
 * send or read become UpdaterErrors worded by describe, which uses the certificate details that
 * on_status stored in a local variable of get. Session options are set before the request is
 * opened, because new handles inherit them.
 */
#include "winhttp_http_client.h"

#include <windows.h>
// after windows.h
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../platform/windows/win32_text.h"
#include "errors.h"

namespace qimo::updater {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// The failure in the words the libcurl client uses for the same thing.
std::string describe(DWORD error, const std::string& host, DWORD secure_flags) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "Could not resolve host: " + host;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "Failed to connect to " + host + " (Couldn't connect to server)";
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // some WinHTTP implementations pass the socket's own time-out on
      return "Operation timed out (Timeout was reached)";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT: {
      // Stays the answer when the callback left no flag that is tested below, as with a revoked
      // certificate.
      std::string why = "the server's certificate cannot be trusted";
      // The name is tested first, so a certificate that is both expired and issued for another
      // host is reported for its name. The error code alone is enough here, without a flag.
      if (error == ERROR_WINHTTP_SECURE_CERT_CN_INVALID ||
          (secure_flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID))
        why = "the certificate does not name " + host + " (SEC_E_WRONG_PRINCIPAL)";
      else if (secure_flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID)
        why = "the certificate has expired or is not yet valid";
      else if (secure_flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA)
        why = "the certificate was issued by an authority this computer does not trust";
      return "SSL certificate problem: " + why;
    }
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "SSL connect error: the secure channel could not be set up";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection was reset (SSL/TLS connect error)";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
      return "URL rejected: only https addresses are fetched";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "redirect refused: only https addresses are followed";
    default:
      return "network failure (WinHTTP error " + std::to_string(error) + ")";
  }
}

// Remembers why a TLS handshake failed; WinHTTP reports it only through the status callback.
void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  // `context` is the address of secure_flags in get, so that variable must outlive the request
  // handle.
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context && info) {
    *reinterpret_cast<DWORD*>(context) = *static_cast<DWORD*>(info);
  }
}

struct Target {
  std::wstring host, path;
  INTERNET_PORT port = 0;
};

Target parse_https(const std::string& url) {
  std::wstring wide_url = win32::widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A non-zero length with a null pointer asks WinHttpCrackUrl for pointers into `wide_url`
  // instead of copies. They are valid only while that string lives, hence the assigns below.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS)
    throw UpdaterError("error sending request for url (" + url +
                       "): URL rejected: only https addresses are fetched");
  Target target;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The query comes back apart from the path: "/a?b=1" is split into "/a" and "?b=1", and the
  // request needs both.
  if (parts.lpszExtraInfo) target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.path.empty()) target.path = L"/";
  target.port = parts.nPort;
  return target;
}

}  // namespace

WinHttpClient::WinHttpClient(WinHttpOptions options) : options_(std::move(options)) {}

void WinHttpClient::get(const HttpRequest& request, const HttpResponseHandler& handler) {
  const Target target = parse_https(request.url);
  const std::string host = win32::narrow(target.host);
  DWORD secure_flags = 0;
  // Callers pass GetLastError() as the argument, so the code is read before building the text can
  // change it. secure_flags is captured by reference and so has the value the handshake left.
  auto fail = [&](DWORD error) -> UpdaterError {
    return UpdaterError("error sending request for url (" + request.url +
                        "): " + describe(error, host, secure_flags));
  };

  const std::wstring proxy = request.proxy ? win32::widen(*request.proxy) : std::wstring();
  // Without a proxy in the request, the machine's default WinHTTP proxy settings apply. The three
  // handles close in reverse order of declaration, the request before its connection and session.
  Internet session(WinHttpOpen(
      options_.user_agent.c_str(),
      request.proxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
      request.proxy ? proxy.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) throw fail(GetLastError());
  // Asks for TLS 1.2, and for 1.3 as well where the Windows headers define it.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
#ifdef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
  protocols |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
#endif
  WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  // WinHTTP follows redirects itself, so parse_https sees just the first address; this policy
  // refuses a later step from https down to http.
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);

  // Connecting may take 30 s; each wait for bytes is cut to the stall limit and to what is left
  // of the whole transfer's time.
  const auto started = Clock::now();
  // With 60 s in total and a stall limit of 10 s this gives 10000 after 20 s, 5000 after 55 s and
  // 0 after 60 s. Without a stall limit, five minutes take its place.
  auto wait_limit = [&]() -> int {
    milliseconds limit = request.stall_timeout ? milliseconds(*request.stall_timeout)
                                               : milliseconds(std::chrono::minutes(5));
    if (request.timeout) {
      auto left =
          *request.timeout - std::chrono::duration_cast<milliseconds>(Clock::now() - started);
      // Zero tells the read loop that the total time is used up.
      if (left <= milliseconds(0)) return 0;
      limit = std::min(limit, left);
    }
    // At least 1, because WinHTTP takes a time-out of 0 as no limit.
    return static_cast<int>(std::max<long long>(1, limit.count()));
  };
  // The order is resolve, connect, send, receive.
  WinHttpSetTimeouts(session.get(), 30'000, 30'000, wait_limit(), wait_limit());

  Internet connection(WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
  if (!connection) throw fail(GetLastError());
  Internet call(WinHttpOpenRequest(connection.get(), L"GET", target.path.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   WINHTTP_FLAG_SECURE));
  if (!call) throw fail(GetLastError());
  // Must be in place before the request is sent, since the TLS handshake happens during sending.
  WinHttpSetStatusCallback(call.get(), on_status, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&secure_flags);
  WinHttpSetOption(call.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);

  std::wstring headers;
  for (const auto& [name, value] : request.headers)
    headers += win32::widen(name + ": " + value) + L"\r\n";
  // The length of -1 lets WinHTTP measure the zero-terminated headers itself. The second call runs
  // only if the first succeeded, so the last error belongs to the one that failed.
  if (!WinHttpSendRequest(call.get(),
                          headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(call.get(), nullptr))
    throw fail(GetLastError());

  HttpResponseHead head;
  DWORD status = 0, size = sizeof status;
  WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  head.status = static_cast<long>(status);
  // Read as text because the numeric form is 32 bits wide and cannot hold a length of 4 GiB or
  // more. If the server sends no length, content_length is left untouched.
  wchar_t length_text[32] = {};
  // The size counts bytes, not characters, and each query overwrites it, so it is set anew.
  size = sizeof length_text;
  if (WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                          length_text, &size, WINHTTP_NO_HEADER_INDEX))
    head.content_length = std::wcstoull(length_text, nullptr, 10);
  // An HTTP error status is no failure here: a 404 reaches the handler just like a 200. If it
  // returns false, the body is not read and the handles close on return.
  if (!handler.head(head)) return;

  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    // Worked out again before each read, so a server that keeps sending small pieces still meets
    // the total limit.
    const int limit = wait_limit();
    if (limit == 0) throw fail(ERROR_WINHTTP_TIMEOUT);
    WinHttpSetOption(call.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, const_cast<int*>(&limit),
                     sizeof limit);
    DWORD read = 0;
    if (!WinHttpReadData(call.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read))
      throw fail(GetLastError());
    // A successful read of zero bytes is how WinHTTP marks the end of the body.
    if (read == 0) return;
    // The bytes lie in `buffer`, which the next read overwrites, so the handler must copy what it
    // wants to keep.
    handler.body({buffer.data(), read});
  }
}

}  // namespace qimo::updater
