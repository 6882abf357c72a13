// Reads one HTTP/1.1 request off a connection and checks its framing before
// anything else sees it: one limit for every body however it is framed, one
// Content-Length, one Host, no Content-Length beside Transfer-Encoding, well
// formed chunks. What passes is handed on with its body already read and its
// framing rewritten as one Content-Length; what does not gets the status to
// answer, after which the connection is closed.
//
// Platform-free: the connection is a ByteSource.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qimo {

struct FramingLimits {
  size_t max_head_bytes;
  size_t max_head_lines;
  size_t max_line_bytes;
  size_t max_body_bytes;
};

// Bytes of one connection, read through the caller's buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes received and not yet taken.
  virtual std::string_view available() const = 0;
  virtual void take(size_t count) = 0;
  // Waits for more bytes; false when the connection ended or its deadline passed.
  virtual bool receive() = 0;
  // The head has been read: from here the body's deadline applies.
  virtual void head_complete() = 0;
  // Sends an interim answer (100 Continue) to a client waiting for it.
  virtual void send_interim(std::string_view text) = 0;
};

struct ReadRequest {
  enum class Outcome {
    kRequest,  // head and body below
    kEnded,    // the connection ended or timed out before a whole request
    kRefused,  // answer `status` and close the connection
  };
  Outcome outcome = Outcome::kEnded;
  int status = 0;
  std::string head;  // request line and header lines, ending with the blank line
  std::string body;
};

ReadRequest read_request(ByteSource& source, const FramingLimits& limits);

// The Arabic message for a framing refusal's status.
const char* framing_message(int status);

}  // namespace qimo
