/*
 * Turns the bytes of a connection into one request whose framing has a single meaning.
 * read_request drives it in wire order: read_head splits the head into lines, the framing headers
 * are taken out and checked, the body is read by length or by chunks, and the head is then rebuilt
 * around the body's real size. The helpers share the ByteSource and consume it as they go, so a
 * step cannot be repeated or reordered. Failures travel up as status numbers, with 0 for success.
 */
#include "request_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

namespace qimo {

namespace {

using Outcome = ReadRequest::Outcome;
using Header = std::pair<std::string, std::string>;

constexpr size_t kMaxChunkLine = 1024;

ReadRequest refused(int status) {
  ReadRequest request;
  request.outcome = Outcome::kRefused;
  request.status = status;
  return request;
}

ReadRequest ended() {
  return {};
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The characters of a header name (RFC 9110 "token").
bool is_token(std::string_view text) {
  // all_of is true for an empty range, so without this test a line such as ":value" would pass as
  // a header.
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

enum class Line { kRead, kEnded, kTooLong };

// One line without its line end (LF, or CR LF). `budget` is what is left of
// the bytes allowed for the lines read through it.
Line read_line(ByteSource& source, std::string& line, size_t max_line, size_t& budget) {
  line.clear();
  for (;;) {
    std::string_view bytes = source.available();
    size_t end = bytes.find('\n');
    size_t count = end == std::string_view::npos ? bytes.size() : end + 1;
    // Checked before anything is taken, so an endless line cannot pile up in memory. The 2 extra
    // bytes leave room for CR LF.
    if (count > budget || line.size() + count > max_line + 2) return Line::kTooLong;
    budget -= count;
    line.append(bytes.substr(0, count));
    source.take(count);
    if (end != std::string_view::npos) {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The limit is tested again without the line end: with a limit of 10, eleven characters and
      // a bare LF make 12 bytes, which pass the first test and fail here.
      return line.size() > max_line ? Line::kTooLong : Line::kRead;
    }
    if (!source.receive()) return Line::kEnded;
  }
}

// Appends exactly `count` body bytes.
bool read_exactly(ByteSource& source, std::string& body, size_t count) {
  while (count > 0) {
    std::string_view bytes = source.available();
    // Bytes beyond the count stay in the source, where the next chunk line or request begins.
    size_t piece = std::min(count, bytes.size());
    body.append(bytes.substr(0, piece));
    source.take(piece);
    count -= piece;
    if (count > 0 && !source.receive()) return false;
  }
  return true;
}

// A decimal Content-Length, or -1 when it is not one.
std::int64_t content_length(std::string_view text) {
  // Eighteen digits always fit in 64 signed bits, so the loop needs no overflow test. Signs,
  // blanks and lists such as "5, 5" fail on the digit test.
  if (text.empty() || text.size() > 18) return -1;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A chunk's size line: hex digits, then optional extensions after ';'. -1 when malformed.
std::int64_t chunk_size(std::string_view line) {
  std::string_view digits = trim(line.substr(0, line.find(';')));
  // Fifteen hex digits are 60 bits, so the value cannot overflow or turn negative. "1A;x=1" gives
  // 1 * 16 + 10 = 26.
  if (digits.empty() || digits.size() > 15) return -1;
  std::int64_t value = 0;
  for (char c : digits) {
    int digit = hex_digit(c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

struct Head {
  std::string request_line;
  std::vector<Header> headers;  // names as sent, values trimmed
};

// The request line and header lines up to the blank line. 0 when read, else
// the status to refuse with; `ended` when the connection went first.
int read_head(ByteSource& source, const FramingLimits& limits, Head& head, bool& ended) {
  // One budget covers the whole head, skipped blank lines included, so a stream of blank lines
  // ends in 431 instead of looping on.
  size_t budget = limits.max_head_bytes;
  std::string line;
  // Blank lines before a request (left over from the one before) are skipped.
  do {
    Line got = read_line(source, line, limits.max_line_bytes, budget);
    // The 0 returned here looks like success, so the caller has to test `ended` before it uses the
    // head.
    if (got == Line::kEnded) return ended = true, 0;
    if (got == Line::kTooLong) return 431;
  } while (line.empty());
  head.request_line = line;
  // Exactly two single spaces are accepted: "GET / HTTP/1.1" has them at 3 and 5, leaving the
  // version from 6 on.
  size_t first = line.find(' '), second = line.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos || first == 0 ||
      second == first + 1 || line.find(' ', second + 1) != std::string::npos) {
    return 400;
  }
  std::string_view version = std::string_view(line).substr(second + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return 400;

  for (;;) {
    Line got = read_line(source, line, limits.max_line_bytes, budget);
    if (got == Line::kEnded) return ended = true, 0;
    if (got == Line::kTooLong) return 431;
    if (line.empty()) return 0;
    // The added 1 is the request line, which counts towards the limit: with a limit of 100, the
    // 100th header line is refused.
    if (head.headers.size() + 1 >= limits.max_head_lines) return 431;
    // Folded lines, names with blanks before the colon and control characters
    // are read differently by different peers: none of them is accepted.
    size_t colon = line.find(':');
    if (colon == std::string::npos || !is_token(std::string_view(line).substr(0, colon))) {
      return 400;
    }
    std::string_view value = trim(std::string_view(line).substr(colon + 1));
    // read_line strips only the one CR before the LF, so a CR elsewhere in the line can still be
    // in the value.
    if (std::any_of(value.begin(), value.end(),
                    [](unsigned char c) { return c == 0 || c == '\r' || c == '\n'; })) {
      return 400;
    }
    head.headers.emplace_back(line.substr(0, colon), std::string(value));
  }
}

// A chunked body, trailers included. 0 when read, else the status to refuse with.
int read_chunked(ByteSource& source, const FramingLimits& limits, std::string& body) {
  std::string line;
  // Size lines need no shared budget: each is capped by kMaxChunkLine, and each chunk before the
  // last adds at least one byte to a capped body.
  size_t budget = SIZE_MAX;
  for (;;) {
    Line got = read_line(source, line, kMaxChunkLine, budget);
    if (got != Line::kRead) return 400;
    std::int64_t size = chunk_size(line);
    if (size < 0) return 400;
    if (size == 0) break;
    // Compared with the room left, not as a sum that could overflow. The body never exceeds the
    // limit, so the subtraction cannot wrap: with a limit of 100 and 60 bytes held, 40 more fit
    // and 41 give 413.
    if (static_cast<std::uint64_t>(size) > limits.max_body_bytes - body.size()) return 413;
    if (!read_exactly(source, body, static_cast<size_t>(size))) return 400;
    // The line end after the data must follow at once; anything before it means the stated size
    // was wrong.
    if (read_line(source, line, kMaxChunkLine, budget) != Line::kRead || !line.empty()) {
      return 400;
    }
  }
  // Trailer lines, which nothing here reads, up to the blank line.
  size_t trailer_budget = limits.max_head_bytes;
  for (size_t lines = 0;; ++lines) {
    Line got = read_line(source, line, limits.max_line_bytes, trailer_budget);
    if (got == Line::kTooLong || lines > limits.max_head_lines) return 431;
    if (got == Line::kEnded) return 400;
    if (line.empty()) return 0;
  }
}

}  // namespace

ReadRequest read_request(ByteSource& source, const FramingLimits& limits) {
  Head head;
  bool connection_ended = false;
  // A refusal is tested first, then the end of the connection, which gets no status because no
  // whole head arrived.
  if (int status = read_head(source, limits, head, connection_ended)) return refused(status);
  if (connection_ended) return ended();
  source.head_complete();

  size_t hosts = 0, lengths = 0, encodings = 0;
  std::string length_value, encoding_value;
  bool expects_continue = false;
  std::vector<Header> kept;
  for (auto& [name, value] : head.headers) {
    std::string key = lower(name);
    if (key == "host") ++hosts;
    if (key == "content-length") {
      ++lengths;
      length_value = value;
      continue;
    }
    if (key == "transfer-encoding") {
      ++encodings;
      encoding_value = lower(value);
      continue;
    }
    // The expectation is met in this function, so it is dropped from the rebuilt head. Any other
    // Expect value is kept as sent.
    if (key == "expect" && lower(value) == "100-continue") {
      expects_continue = true;
      continue;
    }
    kept.emplace_back(std::move(name), std::move(value));
  }
  // Repeated headers are refused even when their values agree. A request without Host passes this
  // test.
  if (hosts > 1 || lengths > 1 || encodings > 1 || (lengths && encodings)) return refused(400);
  // Only chunked can be decoded here, so a list such as "gzip, chunked" is refused as well.
  if (encodings && encoding_value != "chunked") return refused(400);

  ReadRequest request;
  bool has_body = lengths || encodings;
  if (lengths) {
    std::int64_t length = content_length(length_value);
    if (length < 0) return refused(400);
    if (static_cast<std::uint64_t>(length) > limits.max_body_bytes) return refused(413);
    // Sent only after the length has passed its checks, so a client is not invited to send a body
    // that would be refused. A length of 0 leaves nothing to wait for.
    if (expects_continue && length > 0) source.send_interim("HTTP/1.1 100 Continue\r\n\r\n");
    // Reserving must follow the limit test, otherwise a header alone could demand a huge
    // allocation.
    request.body.reserve(static_cast<size_t>(length));
    // From here on a lost connection gives 400 rather than kEnded, since the head had already
    // arrived.
    if (!read_exactly(source, request.body, static_cast<size_t>(length))) return refused(400);
  } else if (encodings) {
    if (expects_continue) source.send_interim("HTTP/1.1 100 Continue\r\n\r\n");
    if (int status = read_chunked(source, limits, request.body)) return refused(status);
  }

  request.outcome = Outcome::kRequest;
  request.head = head.request_line + "\r\n";
  // Kept headers retain their order and spelling, but lose the blanks around their values.
  for (const auto& [name, value] : kept) request.head += name + ": " + value + "\r\n";
  // The length is counted from the bytes read: chunks of 5 and 3 give 8, and a length sent as "00"
  // becomes 0. A request without framing headers gets no Content-Length.
  if (has_body) request.head += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  request.head += "\r\n";
  return request;
}

const char* framing_message(int status) {
  switch (status) {
    case 413:
      return "حجم البيانات المرسلة أكبر من المسموح";
    case 431:
      return "رأس الطلب أكبر من المسموح";
    // Covers 400 and any status without a text of its own. The texts are literals, so the caller
    // must not free them.
    default:
      return "طلب غير صالح: صيغة الطلب أو طريقة إرسال بياناته غير مقبولة";
  }
}

}  // namespace qimo
