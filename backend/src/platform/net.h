// The few socket calls whose names differ between POSIX and Winsock (the
// sockets themselves come from httplib.h, which includes the right headers).
#pragma once

#include <httplib.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace qimo::net {

#ifdef _WIN32
inline constexpr int kShutWrite = SD_SEND;
inline constexpr int kShutBoth = SD_BOTH;
inline constexpr int kNoSignal = 0;  // Winsock raises no signal on a closed peer
inline int poll(pollfd* fds, unsigned long count, int timeout_ms) {
  return ::WSAPoll(fds, count, timeout_ms);
}
inline int close_socket(socket_t sock) { return ::closesocket(sock); }
#else
inline constexpr int kShutWrite = SHUT_WR;
inline constexpr int kShutBoth = SHUT_RDWR;
inline constexpr int kNoSignal = MSG_NOSIGNAL;
inline int poll(pollfd* fds, nfds_t count, int timeout_ms) { return ::poll(fds, count, timeout_ms); }
inline int close_socket(socket_t sock) { return ::close(sock); }
#endif

}  // namespace qimo::net
