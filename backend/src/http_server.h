// The HTTP server with limits on every connection: the request line and headers
// must arrive within 5 s and the body within 30 s more, a request head has at
// most 100 lines of 8 KiB and 64 KiB in all (else 431), a body at most 8 MiB
// (else 413, answered before the rest is read), framing that peers could read
// two ways is refused with 400 (see request_reader.h), and enough workers and a deep enough listen
// queue that a few dozen slow clients cannot keep a normal request waiting.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace qimo {

inline constexpr auto kHeadDeadline = std::chrono::seconds(5);
inline constexpr auto kBodyDeadline = std::chrono::seconds(30);
inline constexpr size_t kMaxHeadLines = 100;
inline constexpr size_t kMaxHeadBytes = 64 * 1024;
inline constexpr size_t kMaxHeadLineBytes = 8 * 1024;  // the HTTP parser's own line limit
// Every request body, however it is framed (chunked included).
inline constexpr size_t kMaxBodyBytes = 8 * 1024 * 1024;
inline constexpr size_t kWorkers = 64;
inline constexpr int kListenBacklog = 256;

// Called while answering a request: the connection ends after this answer.
// For a request refused before its body was read, so the body is never taken
// for the next request.
void close_after_answer();

class GuardedServer : public httplib::Server {
 public:
  GuardedServer();

  // Call after binding: a longer queue of connections waiting to be accepted.
  void widen_backlog();

 private:
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace qimo
