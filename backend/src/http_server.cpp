#include "http_server.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>

#include "platform/net.h"
#include "request_reader.h"

namespace qimo {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kMaxDroppedBytes = 16 * 1024 * 1024;
constexpr size_t kLargeBody = 1024 * 1024;
constexpr FramingLimits kFramingLimits{kMaxHeadBytes, kMaxHeadLines, kMaxHeadLineBytes,
                                       kMaxBodyBytes};

int milliseconds_until(Clock::time_point when) {
  auto left = std::chrono::duration_cast<milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

bool wait_for(socket_t sock, short events, int timeout_ms) {
  pollfd fd{sock, events, 0};
  int ready;
  do {
    ready = net::poll(&fd, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// One connection's bytes, read through a buffer. Each request is first read
// whole by read_request (the head within the head deadline, then the body
// within the body deadline) and then handed to the HTTP parser from memory,
// so nothing past a request's own framing is ever read as part of it.
class GuardedStream : public httplib::Stream, public ByteSource {
 public:
  GuardedStream(socket_t sock, milliseconds idle_read, milliseconds write_timeout)
      : sock_(sock), idle_read_(idle_read), write_timeout_(write_timeout) {}

  // Waits for the next request (or its bytes already buffered), giving up
  // after keep_alive or once the server stops listening.
  bool wait_for_request(std::chrono::seconds keep_alive,
                        const std::atomic<socket_t>& listening) const {
    if (begin_ < end_) return true;
    auto until = Clock::now() + keep_alive;
    while (listening != INVALID_SOCKET) {
      int slice = std::min(100, milliseconds_until(until));
      if (wait_for(sock_, POLLIN, slice)) return true;
      if (Clock::now() >= until) return false;
    }
    return false;
  }

  // Reads the next request; on kRequest its bytes are what read() gives.
  ReadRequest::Outcome next_request(int& refusal) {
    deadline_ = Clock::now() + kHeadDeadline;
    ReadRequest request = read_request(*this, kFramingLimits);
    refusal = request.status;
    head_ = std::move(request.head);
    body_ = std::move(request.body);
    served_ = 0;
    return request.outcome;
  }
  size_t body_size() const { return body_.size(); }

  // ByteSource
  std::string_view available() const override {
    return std::string_view(buffer_ + begin_, end_ - begin_);
  }
  void take(size_t count) override { begin_ += count; }
  bool receive() override { return fill(); }
  void head_complete() override { deadline_ = Clock::now() + kBodyDeadline; }
  void send_interim(std::string_view text) override { write(text.data(), text.size()); }

  // httplib::Stream: the request read by next_request, then nothing.
  bool is_readable() const override { return served_ < head_.size() + body_.size(); }

  bool is_writable() const override {
    return wait_for(sock_, POLLOUT, static_cast<int>(write_timeout_.count()));
  }

  ssize_t read(char* ptr, size_t size) override {
    size_t count = 0;
    if (served_ < head_.size()) {
      count = std::min(size, head_.size() - served_);
      std::memcpy(ptr, head_.data() + served_, count);
    } else if (served_ < head_.size() + body_.size()) {
      size_t offset = served_ - head_.size();
      count = std::min(size, body_.size() - offset);
      std::memcpy(ptr, body_.data() + offset, count);
    }
    served_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t sent;
    do {
      sent = ::send(sock_, ptr, size, net::kNoSignal);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      address_of(address, ip, port);
    }
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      address_of(address, ip, port);
    }
  }

  socket_t socket() const override { return sock_; }

  // Drops the request just served, giving its memory back.
  void release_request() {
    std::string().swap(head_);
    std::string().swap(body_);
    served_ = 0;
  }

 private:
  // How long the next read may wait: the idle limit, cut short by the deadline.
  int read_wait_ms() const {
    return std::min(static_cast<int>(idle_read_.count()), milliseconds_until(deadline_));
  }

  bool fill() {
    if (Clock::now() >= deadline_ || !wait_for(sock_, POLLIN, read_wait_ms())) return false;
    ssize_t received;
    do {
      received = ::recv(sock_, buffer_, sizeof buffer_, 0);
    } while (received < 0 && errno == EINTR);
    if (received <= 0) return false;
    begin_ = 0;
    end_ = static_cast<size_t>(received);
    return true;
  }

  socket_t sock_;
  milliseconds idle_read_, write_timeout_;
  char buffer_[16 * 1024];
  size_t begin_ = 0, end_ = 0;
  Clock::time_point deadline_ = Clock::now() + kHeadDeadline;
  std::string head_, body_;
  size_t served_ = 0;
};

// The answer to a request refused for its framing, sent before the
// connection is closed.
void answer_refusal(GuardedStream& stream, int status) {
  const char* reason = status == 413   ? "Payload Too Large"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Bad Request";
  std::string body =
      std::string(R"({"success":false,"error":{"message":")") + framing_message(status) + "\"}}";
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                       "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  for (size_t sent = 0; sent < answer.size();) {
    ssize_t n = stream.write(answer.data() + sent, answer.size() - sent);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
}

// Freed request memory goes back to the system after a large body, so a burst
// of big requests does not leave the service holding it.
void give_back_memory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// Set by close_after_answer(); each connection is served on one worker thread.
thread_local bool close_requested = false;

// Ends the connection without losing the answer: no more sending, then what
// the client is still sending (an unread body or the rest of an over-long head)
// is read and dropped for a short while, so that closing does not reset the
// connection under the answer.
void close_gently(socket_t sock) {
  ::shutdown(sock, net::kShutWrite);
  auto until = Clock::now() + std::chrono::seconds(2);
  char buffer[16 * 1024];
  size_t dropped = 0;
  while (dropped < kMaxDroppedBytes && wait_for(sock, POLLIN, milliseconds_until(until))) {
    ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    dropped += static_cast<size_t>(n);
  }
}

}  // namespace

void close_after_answer() {
  close_requested = true;
}

GuardedServer::GuardedServer() {
  new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
}

void GuardedServer::widen_backlog() {
  socket_t sock = svr_sock_;
  if (sock != INVALID_SOCKET) ::listen(sock, kListenBacklog);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  // Answers go out at once, not after the client's delayed ACK (the listening
  // socket may have been made before the option was set).
  int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  GuardedStream stream(sock, milliseconds(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                       milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
  bool ok = false;
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!stream.wait_for_request(std::chrono::seconds(keep_alive_timeout_sec_), svr_sock_)) break;
    int refusal = 0;
    auto outcome = stream.next_request(refusal);
    if (outcome == ReadRequest::Outcome::kEnded) break;
    if (outcome == ReadRequest::Outcome::kRefused) {
      answer_refusal(stream, refusal);
      close_gently(sock);
      break;
    }
    bool large = stream.body_size() >= kLargeBody;
    bool closed = false;
    close_requested = false;
    ok = process_request(stream, left == 1, closed, nullptr);
    stream.release_request();
    if (large) give_back_memory();
    if (close_requested) close_gently(sock);
    if (!ok || closed || close_requested) break;
  }
  ::shutdown(sock, net::kShutBoth);
  net::close_socket(sock);
  return ok;
}

}  // namespace qimo
