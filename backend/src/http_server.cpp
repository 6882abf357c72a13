#include "http_server.h"

#include <algorithm>
#include <cstring>

#include "platform/net.h"

namespace qimo {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kMaxDroppedBytes = 16 * 1024 * 1024;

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

// One connection's bytes, read through a buffer. While a request head is being
// read it counts its lines and bytes and holds it to the head deadline; from
// the blank line that ends the head, the body deadline applies.
class GuardedStream : public httplib::Stream {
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

  void start_request() {
    in_head_ = true;
    head_lines_ = head_bytes_ = line_length_ = 0;
    deadline_ = Clock::now() + kHeadDeadline;
  }

  bool is_readable() const override {
    return begin_ < end_ || wait_for(sock_, POLLIN, read_wait_ms());
  }

  bool is_writable() const override {
    return wait_for(sock_, POLLOUT, static_cast<int>(write_timeout_.count()));
  }

  // True once a read failed: the connection is past its deadline, its head
  // too long, or closed; what is left of it is never read as a request.
  bool failed() const { return failed_; }
  // The failure was a head over its limits (the client may still be sending it).
  bool head_too_long() const { return head_too_long_; }

  ssize_t read(char* ptr, size_t size) override {
    if (failed_ || (begin_ == end_ && !fill())) return fail();
    size_t count = std::min(size, end_ - begin_);
    for (size_t i = 0; i < count && in_head_; ++i) {
      if (!count_head_byte(buffer_[begin_ + i])) {
        head_too_long_ = true;
        return fail();
      }
    }
    std::memcpy(ptr, buffer_ + begin_, count);
    begin_ += count;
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

 private:
  ssize_t fail() {
    failed_ = true;
    return -1;
  }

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

  // False once the head is longer than allowed.
  bool count_head_byte(char c) {
    if (++head_bytes_ > kMaxHeadBytes) return false;
    if (c == '\r') return true;
    if (c != '\n') {
      ++line_length_;
      return true;
    }
    if (line_length_ == 0 && head_lines_ > 0) {
      in_head_ = false;  // the blank line: the body follows
      deadline_ = Clock::now() + kBodyDeadline;
      return true;
    }
    line_length_ = 0;
    return ++head_lines_ <= kMaxHeadLines;
  }

  socket_t sock_;
  milliseconds idle_read_, write_timeout_;
  char buffer_[16 * 1024];
  size_t begin_ = 0, end_ = 0;
  bool in_head_ = true, failed_ = false, head_too_long_ = false;
  size_t head_lines_ = 0, head_bytes_ = 0, line_length_ = 0;
  Clock::time_point deadline_ = Clock::now() + kHeadDeadline;
};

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
    stream.start_request();
    bool closed = false;
    close_requested = false;
    ok = process_request(stream, left == 1, closed, nullptr);
    if (close_requested || stream.head_too_long()) close_gently(sock);
    if (!ok || closed || close_requested || stream.failed()) break;
  }
  ::shutdown(sock, net::kShutBoth);
  net::close_socket(sock);
  return ok;
}

}  // namespace qimo
