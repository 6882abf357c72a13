// The service under requests an attacker on the same PC could send (another
// web site in a browser, curl, slow or flooding clients): each is refused, the
// service keeps answering, and no data changes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db.h"
#include "pg_server.h"
#include "request_guard.h"
#include "service.h"

namespace qimo::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One TCP connection to the service, closed when the object goes.
class RawConnection {
 public:
  // Connects at once over the loopback address, with port and address in network byte order. A
  // failed connect throws, so the calling test ends there instead of going on with a socket that
  // reaches nothing.
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  // The object owns its descriptor. A copy would close the same number a second time, by when it
  // may belong to another connection.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() { ::close(fd_); }

  // True only when the kernel took all the bytes. The service may close the connection while a
  // test is still writing; MSG_NOSIGNAL turns that into a false answer, where a SIGPIPE would end
  // the whole test program.
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // What arrives until the service closes the connection or the answer's
  // length is complete, or until timeout; "" when nothing came.
  std::string receive(milliseconds timeout) {
    // Gathers the answer piece by piece, since one read may bring only part of it. Whatever ends
    // the loop, the text so far is returned, so a caller may get half an answer and has to check
    // its status or body.
    std::string text;
    auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
      pollfd fd{fd_, POLLIN, 0};
      int left =
          static_cast<int>(std::chrono::duration_cast<milliseconds>(until - Clock::now()).count());
      // Time passes between the loop's check and this call, so the time left can be zero or
      // negative. A negative timeout makes poll wait without end, hence at least 1 ms.
      if (::poll(&fd, 1, std::max(left, 1)) <= 0) break;
      char buffer[8192];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero means that the service closed its side in order, a negative result an error such as a
      // reset. Both end the answer.
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      if (complete(text)) break;
    }
    return text;
  }

 private:
  // Tells whether the head and the body it announces have arrived, so that receive need not wait
  // out its timeout on a connection that stays open. With the blank line at byte 100 and a
  // Content-Length of 50 the answer is complete at 100 + 4 + 50 = 154 bytes.
  static bool complete(const std::string& text) {
    auto head_end = text.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    auto length = text.find("Content-Length: ");
    // A match behind the blank line is body text, not a header. An answer that names no length
    // counts as complete once its head is there.
    if (length == std::string::npos || length > head_end) return true;
    return text.size() >= head_end + 4 + std::stoul(text.substr(length + 16));
  }

  int fd_;
};

// The three digits after the nine characters of "HTTP/1.1 ". Anything else, an empty answer
// included, gives 0, which equals none of the statuses the tests expect.
int status_of(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
  return std::stoi(answer.substr(9, 3));
}

// What follows the blank line, or an empty text when the head never ended. That text is no JSON
// object, so the envelope checks fail on it.
std::string body_of(const std::string& answer) {
  auto head_end = answer.find("\r\n\r\n");
  return head_end == std::string::npos ? std::string() : answer.substr(head_end + 4);
}

// One service serves all the tests here, and what a test stores stays for the next. A test
// therefore compares with a snapshot of its own and looks for its own rows by id, never by a fixed
// count.
class Hostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    service_ = std::make_unique<Service>(dir_->path() / "data");
    admin_ = service_->login("admin", kAdminPassword);
    // Wrong passwords build up a pause per user name. The tests that provoke it work on names of
    // their own, so the pause does not slow the admin logins or the users of another test.
    for (const char* name : {"timing_user", "throttled_user", "flooded_user"}) {
      Answer made = service_->call("POST", "/api/v1/users",
                                   {{"username", name},
                                    {"password", "pass-1234"},
                                    {"fullName", name},
                                    {"roleNames", json::array({"CASHIER"})}},
                                   admin_);
      ASSERT_EQ(made.status, 201) << made.body;
    }
  }
  static void TearDownTestSuite() {
    // The service keeps its data below dir_, so it is let go before the folder.
    service_.reset();
    dir_.reset();
  }

  Service& service() { return *service_; }
  int port() const { return service_->port(); }
  // The Host value that an ordinary client sends. The port belongs to the running service, so it
  // is asked for each time.
  std::string host() const { return "127.0.0.1:" + std::to_string(service_->port()); }

  // A request sent as raw text; answers the whole answer text.
  std::string exchange(const std::string& text, milliseconds timeout = milliseconds(10'000)) {
    // The result of send is left aside: a refusal may close the connection before the whole text
    // is taken, and the answer is what the tests judge.
    RawConnection connection(port());
    connection.send(text);
    return connection.receive(timeout);
  }

  // Builds a request whose framing is correct, so that a refusal is due to the headers or body
  // given. Headers come without their line end. Connection: close makes the service end the
  // connection after its answer.
  std::string request(const std::string& method, const std::string& path,
                      const std::vector<std::string>& headers, const std::string& body = {}) {
    std::string text = method + " " + path + " HTTP/1.1\r\n";
    for (const auto& header : headers) text += header + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return text + body;
  }

  // The service's data as a user sees it, plus the count of sessions.
  json snapshot() {
    // The lists are kept as whole answer bodies, so a change in any field shows, not only a new
    // row.
    json data = {{"customers", service().call("GET", "/api/v1/customers", nullptr, admin_).body},
                 {"orders", service().call("GET", "/api/v1/orders", nullptr, admin_).body}};
    // Counted in the database itself. A login that succeeds adds a row here even when its answer
    // was lost, so an unexpected one shows up. The snapshot uses the token it already has and adds
    // none.
    data["sessions"] = Db(database_location(dir_->path() / "data"))
                           .scalar("SELECT COUNT(*) FROM sessions")
                           .value_or(-1);
    return data;
  }

  void expect_still_answering() {
    Answer read = service().call("GET", "/api/v1/orders", nullptr, admin_);
    EXPECT_EQ(read.status, 200);
  }

  // GoogleTest makes a new fixture object for each test, so what the whole suite shares has to be
  // static.
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<Service> service_;
  static inline std::string admin_;
};

// nested(3) is "[[[]]]". The brackets match, so the text is valid JSON and only its depth can be
// the reason for refusing it.
std::string nested(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(Hostile, RefusedRequestsLeaveTheServiceUpAndTheDataUnchanged) {
  const std::string json_type = "Content-Type: application/json";
  const std::string bearer = "Authorization: Bearer " + admin_;
  // The right password on purpose: if a check let one of the requests below through, it would
  // answer 200 and add a session, which the snapshot shows.
  const std::string login =
      R"({"username":"admin","password":")" + std::string(kAdminPassword) + R"("})";
  const std::string customer = R"({"name":"عميل","phone":"0100","address":""})";
  std::string many_headers;
  for (int i = 0; i < 200; ++i) many_headers += "X-Filler-" + std::to_string(i) + ": x\r\n";
  // request() puts a line end after each header. Without cutting the last one here, an empty line
  // would follow and end the head too early.
  many_headers.resize(many_headers.size() - 2);

  struct Row {
    std::string label;
    std::string text;  // the whole request
    int status;
  };
  // The status also shows which check comes first. Deep JSON sent as text/plain gets 415 and not
  // 400, so the type is judged before the body is parsed; a foreign Host gets 421 even with a
  // valid token or password.
  const std::vector<Row> rows = {
      {"deep JSON as application/json",
       request("POST", "/api/v1/auth/login", {"Host: " + host(), json_type}, nested(100'000)), 400},
      {"deep JSON as text/plain",
       request("POST", "/api/v1/auth/login", {"Host: " + host(), "Content-Type: text/plain"},
               nested(100'000)),
       415},
      {"deep JSON inside a field",
       request("POST", "/api/v1/auth/login", {"Host: " + host(), json_type},
               R"({"username":)" + nested(100'000) + R"(,"password":"x"})"),
       400},
      {"deep JSON in a sync push",
       request("POST", "/api/v1/sync/push", {"Host: " + host(), json_type, bearer},
               R"({"operations":[)" + nested(100'000) + "]}"),
       400},
      {"foreign Host on a read",
       request("GET", "/api/v1/orders", {"Host: evil.example:" + std::to_string(port()), bearer}),
       421},
      {"foreign Host on the login",
       request("POST", "/api/v1/auth/login", {"Host: attacker.example", json_type}, login), 421},
      {"no Host", request("GET", "/api/v1/orders", {bearer}), 421},
      {"foreign Origin on a write",
       request("POST", "/api/v1/customers",
               {"Host: " + host(), json_type, bearer, "Origin: https://evil.example"}, customer),
       403},
      {"foreign Origin on a read",
       request("GET", "/api/v1/customers",
               {"Host: " + host(), bearer, "Origin: https://evil.example"}),
       403},
      {"foreign Origin on the login",
       request("POST", "/api/v1/auth/login", {"Host: " + host(), json_type, "Origin: null"}, login),
       403},
      {"text/plain write",
       request("POST", "/api/v1/customers", {"Host: " + host(), "Content-Type: text/plain", bearer},
               customer),
       415},
      {"form write without a type",
       request("POST", "/api/v1/auth/login", {"Host: " + host()}, login), 415},
      {"too many headers",
       request("GET", "/api/v1/orders", {"Host: " + host(), bearer, many_headers}), 431},
      {"one header of 100 KB",
       request("GET", "/api/v1/orders",
               {"Host: " + host(), bearer, "X-Big: " + std::string(100'000, 'a')}),
       431},
  };

  json before = snapshot();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::string answer = exchange(row.text);
    EXPECT_EQ(status_of(answer), row.status);
    // The last argument makes a text that is no JSON give a discarded value instead of an
    // exception. The check below then fails and prints the start of the answer.
    json envelope = json::parse(body_of(answer), nullptr, false);
    ASSERT_TRUE(envelope.is_object()) << answer.substr(0, 200);
    EXPECT_EQ(envelope["success"], false);
    std::string message = envelope["error"]["message"].get<std::string>();
    // Arabic: the message starts with a letter of the Arabic block (0xD8..0xDB lead bytes).
    ASSERT_FALSE(message.empty());
    // Plain char may be signed, which would make the Arabic lead bytes negative, so the byte is
    // compared as unsigned. ASCII letters end at 0x7F and fail.
    EXPECT_GE(static_cast<unsigned char>(message[0]), 0xD8) << message;
    expect_still_answering();
    // Compared after every row, so the trace names the request that changed something.
    EXPECT_EQ(snapshot(), before);
  }

  // A refused body is never read as a further request on the same connection.
  {
    // A complete and valid login request, sent as the body of a request refused for its type. Were
    // these bytes left in the stream and read as the next request, a second answer with a token
    // would follow.
    std::string smuggled =
        request("POST", "/api/v1/auth/login", {"Host: " + host(), json_type}, login);
    RawConnection connection(port());
    // There is no Connection: close here, so it is up to the service to end the connection after
    // refusing.
    connection.send("POST /api/v1/customers HTTP/1.1\r\nHost: " + host() +
                    "\r\nContent-Type: text/plain\r\nContent-Length: " +
                    std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled);
    EXPECT_EQ(status_of(connection.receive(milliseconds(5000))), 415);
    // The first receive stopped at the end of the 415 answer. Anything that comes now would be the
    // answer to the embedded login.
    EXPECT_EQ(connection.receive(milliseconds(1500)), "");
    EXPECT_EQ(snapshot(), before);
  }

  // The same requests from the service's own and the app origins are served.
  for (const std::string& origin : {"http://" + host(), std::string("qimo://app")}) {
    // These requests store customers, so from here on the data no longer equals the snapshot taken
    // above.
    std::string answer =
        exchange(request("POST", "/api/v1/customers",
                         {"Host: " + host(), json_type, bearer, "Origin: " + origin}, customer));
    EXPECT_EQ(status_of(answer), 201) << origin << answer;
  }
  EXPECT_EQ(status_of(exchange(request("GET", "/api/v1/orders",
                                       {"Host: localhost:" + std::to_string(port()), bearer}))),
            200);
}

// Names that look like the service's own or an app origin but are not: each
// is refused, and only the exact forms pass. Screened as the service screens
// every request, for a service on port 4000 (where 40001 begins like it) and
// one on port 80 (where a browser names the origin without a port), then over
// HTTP at this service's own port.
TEST_F(Hostile, LookalikeOriginsAndHostsAreRefusedAndOnlyTheExactFormsPass) {
  struct Case {
    int port;
    std::string header;  // "Host" or "Origin"
    std::string value;
    int status;  // 0: served
  };
  const std::vector<Case> cases = {
      // Host: another port, a longer name, a trailing dot, a path.
      {4000, "Host", "127.0.0.1:4000", 0},
      {4000, "Host", "localhost:4000", 0},
      {4000, "Host", "[::1]:4000", 0},
      {4000, "Host", "127.0.0.1:40001", 421},
      {4000, "Host", "127.0.0.1:400", 421},
      {4000, "Host", "127.0.0.1", 421},
      {4000, "Host", "localhost.evil.com:4000", 421},
      {4000, "Host", "127.0.0.1.evil.com:4000", 421},
      {4000, "Host", "localhost.:4000", 421},
      {4000, "Host", "127.0.0.1:4000.", 421},
      {4000, "Host", "127.0.0.1:4000/", 421},
      {80, "Host", "localhost", 0},
      {80, "Host", "127.0.0.1", 0},
      {80, "Host", "localhost.evil.com", 421},
      {80, "Host", "localhost.", 421},
      {80, "Host", "localhost:8080", 421},
      // Origin: the service's own, another port, a longer host, another scheme,
      // a path, a trailing dot.
      {4000, "Origin", "http://127.0.0.1:4000", 0},
      {4000, "Origin", "http://localhost:4000", 0},
      {4000, "Origin", "http://127.0.0.1:40001", 403},
      {4000, "Origin", "http://127.0.0.1:400", 403},
      {4000, "Origin", "http://127.0.0.1", 403},
      {4000, "Origin", "http://localhost.evil.com:4000", 403},
      {4000, "Origin", "http://127.0.0.1.evil.com:4000", 403},
      {4000, "Origin", "https://127.0.0.1:4000", 403},
      {4000, "Origin", "ws://localhost:4000", 403},
      {4000, "Origin", "http://127.0.0.1:4000/", 403},
      {4000, "Origin", "http://localhost:4000/api/v1", 403},
      {4000, "Origin", "http://127.0.0.1.:4000", 403},
      {4000, "Origin", "http://localhost.:4000", 403},
      {80, "Origin", "http://localhost", 0},
      {80, "Origin", "http://127.0.0.1", 0},
      {80, "Origin", "http://localhost.evil.com", 403},
      {80, "Origin", "http://127.0.0.10", 403},
      {80, "Origin", "http://localhost:8080", 403},
      {80, "Origin", "https://localhost", 403},
      {80, "Origin", "http://localhost/", 403},
      {80, "Origin", "http://localhost.", 403},
      // Origin: the app origins exactly, and their lookalikes.
      {4000, "Origin", "qimo://app", 0},
      {4000, "Origin", "http://qimo.localhost", 0},
      {4000, "Origin", "qimo://app.evil.com", 403},
      {4000, "Origin", "qimo://application", 403},
      {4000, "Origin", "qimo://app:4000", 403},
      {4000, "Origin", "qimo://app/", 403},
      {4000, "Origin", "qimo://app.", 403},
      {4000, "Origin", "http://app", 403},
      {4000, "Origin", "http://qimo.localhost.evil.com", 403},
      {4000, "Origin", "http://qimo.localhost:8080", 403},
      {4000, "Origin", "https://qimo.localhost", 403},
      {4000, "Origin", "http://qimo.localhost/", 403},
      {4000, "Origin", "http://qimo.localhost.", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.port) + " " + c.header + ": " + c.value);
    // The check is called directly with made-up settings, so port 80 can be tried without a
    // service listening there.
    Settings settings;
    settings.port = c.port;
    settings.cors_origins = {"qimo://app", "http://qimo.localhost"};
    httplib::Request screened;
    screened.method = "GET";
    screened.headers.emplace("Host",
                             c.header == "Host" ? c.value : "127.0.0.1:" + std::to_string(c.port));
    if (c.header == "Origin") screened.headers.emplace("Origin", c.value);
    auto refusal = screen_request(settings, screened);
    // No refusal is counted as 0, the figure the table uses for a request that is served.
    EXPECT_EQ(refusal ? refusal->status : 0, c.status);
  }

  // The same over HTTP at this service's port.
  const std::string bearer = "Authorization: Bearer " + admin_;
  const std::string own = std::to_string(port());
  // Putting "1" behind the port, 4000 becoming 40001, gives a text that begins like the right one.
  // The result may exceed the largest port number; it is only header text and nothing connects to
  // it.
  const std::vector<std::pair<std::vector<std::string>, int>> live = {
      {{"Host: 127.0.0.1:" + own + "1"}, 421},
      {{"Host: localhost.evil.com:" + own}, 421},
      {{"Host: " + host(), "Origin: http://127.0.0.1:" + own + "1"}, 403},
      {{"Host: " + host(), "Origin: http://localhost.evil.com:" + own}, 403},
      {{"Host: " + host(), "Origin: https://127.0.0.1:" + own}, 403},
      {{"Host: " + host(), "Origin: http://127.0.0.1:" + own + "/"}, 403},
      {{"Host: " + host(), "Origin: http://127.0.0.1.:" + own}, 403},
      {{"Host: " + host(), "Origin: qimo://app."}, 403},
      {{"Host: " + host(), "Origin: http://127.0.0.1:" + own}, 200},
      {{"Host: localhost:" + own, "Origin: http://localhost:" + own}, 200},
      {{"Host: " + host(), "Origin: http://qimo.localhost"}, 200},
  };
  for (auto [headers, status] : live) {
    // Taken before the token is added, so the trace shows the header under test.
    SCOPED_TRACE(headers.back());
    // The loop works on a copy of each row, which is why the token can be appended although the
    // table is const.
    headers.push_back(bearer);
    EXPECT_EQ(status_of(exchange(request("GET", "/api/v1/orders", headers))), status);
  }
}

TEST_F(Hostile, SlowHeadersNeitherStarveANormalReadNorStayOpen) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port()));
    // The head ends without its blank line, so each of the 24 requests stays unfinished and waits
    // for more.
    slow.back()->send("GET /api/v1/orders HTTP/1.1\r\nHost: " + host() + "\r\n");
  }
  std::atomic<bool> trickling = true;
  // Keeps every connection busy with one more header line each half second. A limit on silence
  // alone would never end them; only a deadline for the whole head does. The 20 rounds last about
  // 10 seconds, longer than the 5-second deadline.
  std::thread trickle([&] {
    for (int round = 0; trickling && round < 20; ++round) {
      for (auto& connection : slow) connection->send("X-Slow: 1\r\n");
      std::this_thread::sleep_for(milliseconds(500));
    }
  });
  // A read that waited behind the slow connections would wait until their
  // 5-second head deadline; half of it is a bound that load alone cannot cross.
  for (int i = 0; i < 3; ++i) {
    // These reads run while all 24 heads are still open. Only EXPECT is used until the thread is
    // joined, since an ASSERT would leave the test with the thread running and end the program.
    auto start = Clock::now();
    Answer read = service().call("GET", "/api/v1/orders", nullptr, admin_);
    EXPECT_EQ(read.status, 200);
    EXPECT_LT(Clock::now() - start, milliseconds(2500));
    std::this_thread::sleep_for(milliseconds(500));
  }
  // Past the head deadline every slow connection has been closed or refused.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  // The reads took at least 1.5 s with their pauses, and with the 5 s just waited the slow heads
  // are some 6.5 s old.
  int closed = 0;
  for (auto& connection : slow) {
    std::string answer = connection->receive(milliseconds(2000));
    // A status of 200 here would mean that an unfinished head had been served as a request.
    if (answer.empty() || status_of(answer) >= 400) ++closed;
  }
  trickling = false;
  // The thread uses the connections by reference, so it has to end before they are closed.
  trickle.join();
  EXPECT_EQ(closed, 24);
  expect_still_answering();
}

// The middle of a handful of durations.
double median(std::vector<double> seconds) {
  // Sorts its own copy and leaves the caller's order alone. For an even count it takes the upper
  // of the two middle values: of 10 reads the sixth smallest. The list must not be empty.
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

// Durations on a busy machine are compared with each other, never with a
// fixed figure: load slows a read and a login alike.
TEST_F(Hostile, ALoginFloodLeavesReadsAnsweredAndUnknownNamesCostTheSame) {
  json before = snapshot();
  std::atomic<bool> flooding = true;
  std::atomic<int> floods = 0;
  std::mutex logins_lock;
  std::vector<double> logins;
  std::vector<std::thread> flooders;
  for (int t = 0; t < 8; ++t) {
    flooders.emplace_back([&, t] {
      for (int i = 0; flooding; ++i) {
        // Many names, so that the per-name pause does not make the flood cheap.
        auto start = Clock::now();
        service().call("POST", "/api/v1/auth/login",
                       {{"username", "flood-" + std::to_string(t) + "-" + std::to_string(i)},
                        {"password", "wrong"}});
        double took = std::chrono::duration<double>(Clock::now() - start).count();
        {
          // Eight threads append to one list, so each append needs the lock. The time is taken
          // before it, so waiting for the lock is not counted as part of a login.
          std::lock_guard lock(logins_lock);
          logins.push_back(took);
        }
        // Raised after the duration is stored, so once the count has reached 8 there are at least
        // 8 durations for the median.
        ++floods;
      }
    });
  }
  // The flood is under way once every flooder has had an answer or so.
  while (floods.load() < 8) std::this_thread::sleep_for(milliseconds(10));
  const int floods_before_reads = floods.load();
  std::vector<double> reads;
  for (int i = 0; i < 10; ++i) {
    auto start = Clock::now();
    Answer read = service().call("GET", "/api/v1/orders", nullptr, admin_);
    reads.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    EXPECT_EQ(read.status, 200);
    std::this_thread::sleep_for(milliseconds(100));
  }
  // Logins answered between the first read and the last. Zero would mean that the reads had not
  // run beside any finished login, and the comparison below would say nothing.
  const int floods_during_reads = floods.load() - floods_before_reads;
  flooding = false;
  // After the joins no thread writes to logins any more, so it is read below without the lock.
  for (auto& flooder : flooders) flooder.join();
  // The reads were answered while the flood went on, not once it stopped, and
  // each took a small part of what a login took beside it: a read that waited
  // behind the logins would take about as long as one.
  EXPECT_GT(floods_during_reads, 0);
  const double login = median(logins);
  // If a login takes 1 s in the median, the median read must stay under 0.2 s and the slowest read
  // under 2 s. The second bound is looser because a single read may be held up by load.
  EXPECT_LT(median(reads), login / 5) << median(reads) << " s a read, " << login << " s a login";
  EXPECT_LT(*std::max_element(reads.begin(), reads.end()), login * 2)
      << *std::max_element(reads.begin(), reads.end()) << " s the slowest read, " << login
      << " s a login";
  // The flood's logins all failed, so neither a session nor any other row may be left of them.
  EXPECT_EQ(snapshot(), before);

  // A wrong password for a real user and any password for an unknown name take
  // about as long (coarsely: neither is three times the other). Each real try
  // is a user of its own, so no per-name pause adds to it; the quickest of
  // several tries is compared, as load only ever adds time.
  const int tries = 5;
  for (int i = 0; i < tries; ++i) {
    const std::string name = "timing_real_" + std::to_string(i);
    Answer made = service().call("POST", "/api/v1/users",
                                 {{"username", name},
                                  {"password", "pass-1234"},
                                  {"fullName", name},
                                  {"roleNames", json::array({"CASHIER"})}},
                                 admin_);
    ASSERT_EQ(made.status, 201) << made.body;
  }
  auto timed = [&](const std::string& username) {
    auto start = Clock::now();
    Answer answer =
        service().call("POST", "/api/v1/auth/login", {{"username", username}, {"password", "x"}});
    // Both kinds of name must give 401, so the status does not tell them apart either.
    EXPECT_EQ(answer.status, 401);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  // This result is dropped, so work done only on a first try does not count for either side.
  timed("warm-up-unknown");
  std::vector<double> real, unknown;
  for (int i = 0; i < tries; ++i) {
    // Real and unknown names take turns, so a change in load meets both sides alike. The unknown
    // names are new each time too.
    real.push_back(timed("timing_real_" + std::to_string(i)));
    unknown.push_back(timed("nobody-" + std::to_string(i)));
  }
  const double real_best = *std::min_element(real.begin(), real.end());
  const double unknown_best = *std::min_element(unknown.begin(), unknown.end());
  // Both directions are checked: 0.2 s against 0.5 s passes, while 0.2 s against 0.7 s fails one
  // of the two.
  EXPECT_LT(real_best, unknown_best * 3) << real_best << " s against " << unknown_best << " s";
  EXPECT_LT(unknown_best, real_best * 3) << unknown_best << " s against " << real_best << " s";
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(Hostile, CaseFormsOfANameShareOneGrowingPause) {
  // Pauses after 1..5 wrong passwords in a row: 0.25, 0.5, 1, 2 and 4 s. Were
  // the forms counted apart, each answer would come after 0.25 s.
  const std::vector<std::string> forms = {"throttled_user", "THROTTLED_USER", " Throttled_User",
                                          "throttled_USER ", "tHrOtTlEd_UsEr"};
  std::vector<double> took;
  for (const auto& form : forms) {
    auto start = Clock::now();
    Answer answer =
        service().call("POST", "/api/v1/auth/login", {{"username", form}, {"password", "wrong"}});
    took.push_back(seconds_since(start));
    EXPECT_EQ(answer.status, 401);
    // The same text each time, so the answer does not reveal that the pause is growing.
    EXPECT_EQ(answer.message(), "اسم المستخدم أو كلمة المرور غير صحيحة.");
  }
  // The fourth try is due a pause of 2 s and the fifth one of 4 s; 0.1 s is left as slack. Only
  // lower bounds are checked, as load can make an answer later but not earlier.
  EXPECT_GE(took[3], 1.9);
  EXPECT_GE(took[4], 3.9);
  // No hard block: the right password gets in at once, under any form.
  Answer right = service().call("POST", "/api/v1/auth/login",
                                {{"username", " THROTTLED_user "}, {"password", "pass-1234"}});
  // Yet another form of the name, with spaces on both sides. It has to find the same user,
  // whatever pause the wrong tries had built up.
  EXPECT_EQ(right.status, 200) << right.body;
}

TEST_F(Hostile, AFloodOfWrongPasswordsKeepsTheRightOneOutForAtMostOnePause) {
  std::atomic<bool> flooding = true;
  std::atomic<int> wrong = 0;
  std::thread flooder([&] {
    // Two tries a second, each sent when the one before was answered.
    while (flooding) {
      auto start = Clock::now();
      Answer answer = service().call("POST", "/api/v1/auth/login",
                                     {{"username", "FLOODED_USER"}, {"password", "guess"}});
      // Only tries answered as wrong passwords count towards the six awaited below.
      if (answer.status == 401) ++wrong;
      // When the answer took longer than half a second this returns at once. With a pause of 4 s
      // the next try therefore starts as soon as the last is answered, which keeps the pressure on
      // the name.
      std::this_thread::sleep_until(start + milliseconds(500));
    }
  });
  // Once the pause has grown to its longest (4 s), the right password still
  // gets in within about one pause each time.
  while (wrong < 6) std::this_thread::sleep_for(milliseconds(100));
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    Answer right = service().call("POST", "/api/v1/auth/login",
                                  {{"username", "flooded_user"}, {"password", "pass-1234"}});
    EXPECT_EQ(right.status, 200) << right.body;
    // 4 s for a pause already running, plus 2.5 s for the password check itself and a busy
    // machine.
    EXPECT_LT(seconds_since(start), 4.0 + 2.5);
  }
  // The flooder looks at the flag only between tries, so the join may last until its present try
  // is answered.
  flooding = false;
  flooder.join();
}

TEST_F(Hostile, FramingThatPeersCouldReadTwoWaysIsRefusedAndTheConnectionClosed) {
  const std::string h = "Host: " + host() + "\r\n";
  const std::string json_type = "Content-Type: application/json\r\n";
  const std::string login =
      R"({"username":"admin","password":")" + std::string(kAdminPassword) + R"("})";
  // A valid login placed behind most of the malformed requests below. If the service and another
  // reader disagreed on where the first request ends, these bytes would be run as a request of
  // their own and bring a token back.
  const std::string embedded = "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
                               "Content-Length: " + std::to_string(login.size()) + "\r\n\r\n" +
                               login;
  std::string big_head;
  // 70 lines of a little over 1000 bytes make more than 70,000, above the 65,536 of 64 KiB. No
  // single line is large, so it is the sum that is refused.
  for (int i = 0; i < 70; ++i)
    big_head += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n";
  struct Row {
    std::string label;
    std::string text;
    int status;
  };
  // In the second row a chunk of 2 bytes holds "{}" and "XX" stands where its line end must be.
  // The last two rows declare 9,000,000 bytes and hexadecimal 900000, which is 9,437,184; both
  // exceed the 8 MiB of 8,388,608.
  const std::vector<Row> rows = {
      {"bad chunk size, then a login",
       "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
           "Transfer-Encoding: chunked\r\n\r\nzz\r\n\r\n" + embedded,
       400},
      {"chunk without its line end",
       "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
           "Transfer-Encoding: chunked\r\n\r\n2\r\n{}XX0\r\n\r\n" + embedded,
       400},
      {"Transfer-Encoding with Content-Length",
       "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
           "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" + embedded,
       400},
      {"two Content-Length",
       "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
           "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}" + embedded,
       400},
      {"two Host", "GET /api/v1/orders HTTP/1.1\r\n" + h + h + "\r\n" + embedded, 400},
      {"unknown transfer coding",
       "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
           "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + embedded,
       400},
      {"folded header",
       "GET /api/v1/orders HTTP/1.1\r\n" + h + "X-A: 1\r\n  folded\r\n\r\n" + embedded, 400},
      {"head over 64 KiB", "GET /api/v1/orders HTTP/1.1\r\n" + h + big_head + "\r\n", 431},
      // Refused from its declared size, before the body is sent at all.
      {"declared body over the limit",
       "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type + "Content-Length: 9000000\r\n\r\n",
       413},
      {"declared chunk over the limit",
       "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
           "Transfer-Encoding: chunked\r\n\r\n900000\r\n",
       413},
  };
  json before = snapshot();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The test does not ask for the connection to be closed in most rows and reads from it twice,
    // so closing has to be the service's own doing.
    RawConnection connection(port());
    connection.send(row.text);
    std::string answer = connection.receive(milliseconds(10'000));
    EXPECT_EQ(status_of(answer), row.status) << answer.substr(0, 200);
    // The refusal must announce the close, so that a client does not send its next request on this
    // connection.
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    json envelope = json::parse(body_of(answer), nullptr, false);
    ASSERT_TRUE(envelope.is_object());
    EXPECT_EQ(envelope["success"], false);
    // Nothing after the refusal is read as a request: no token comes back.
    EXPECT_EQ(connection.receive(milliseconds(3000)), "");
  }
  EXPECT_EQ(snapshot(), before);

  // A chunked body over 8 MiB sent in small chunks: refused once it passes the limit.
  {
    RawConnection connection(port());
    connection.send("POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
                    "Transfer-Encoding: chunked\r\n\r\n");
    // Chunk sizes are hexadecimal: 10000 stands for 65,536 bytes of data. No single chunk is over
    // the limit, so the service has to add them up.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
    // Counts the data bytes without the framing. 128 chunks make exactly 8 MiB, so the next one
    // passes the limit; the loop ends when the service stops taking data, or at 12 MiB.
    size_t sent = 0;
    while (sent < 12u * 1024 * 1024 && connection.send(chunk)) sent += 0x10000;
    // Read only after the sending has stopped, so the 413 has to reach a client that was still
    // writing when it was refused.
    EXPECT_EQ(status_of(connection.receive(milliseconds(10'000))), 413);
    EXPECT_LE(sent, 12u * 1024 * 1024);
  }
  // Well-formed chunks still make a request.
  std::string chunked = "POST /api/v1/auth/login HTTP/1.1\r\n" + h + json_type +
                        "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Cuts the login into pieces of 10 bytes, the last one shorter. The size is written in
  // hexadecimal, so a full piece is announced as "a", and a chunk of size 0 ends the body.
  for (size_t at = 0; at < login.size(); at += 10) {
    std::string piece = login.substr(at, 10);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    chunked += std::string(size) + "\r\n" + piece + "\r\n";
  }
  chunked += "0\r\n\r\n";
  // The password is right only if the pieces are joined again in order and without their size
  // lines, so 200 proves the decoding.
  EXPECT_EQ(status_of(exchange(chunked)), 200);
  expect_still_answering();
}

// Linux gives the resident memory in kB on the VmRSS line; dividing by 1024 makes megabytes,
// rounded down. The result is 0 when the process is gone or has no such line, which is why the
// test first asserts a figure above 0.
size_t resident_megabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) / 1024;
  }
  return 0;
}

TEST_F(Hostile, LargeBodiesGiveTheirMemoryBackAndTheServiceStillStopsAtOnce) {
  TempDir dir;
  // A service of its own, so neither the memory nor the pauses left by other tests enter the
  // measurement.
  Service fresh(dir.path() / "data");
  const std::string h = "Host: 127.0.0.1:" + std::to_string(fresh.port()) + "\r\n";
  // One login comes before the first measurement, so memory that a first login takes and keeps is
  // already in the starting figure.
  fresh.login("admin", kAdminPassword);
  const size_t start_mb = resident_megabytes(fresh.pid());
  ASSERT_GT(start_mb, 0u);

  // 64 logins at once, each with an 8 MB body: half a 4-million-element array,
  // half one long text.
  std::string array_body = R"({"username":[)";
  // 3,999,999 times "0," and the closing 0 make 4,000,000 values in about 8,000,000 bytes. That is
  // below the 8 MiB body limit, as is the long text, so the size alone does not get either
  // refused.
  for (int i = 0; i < 3'999'999; ++i) array_body += "0,";
  array_body += R"(0],"password":"x"})";
  const std::string text_body =
      R"({"username":")" + std::string(7'900'000, 'a') + R"(","password":"x"})";
  std::vector<std::thread> senders;
  // One place for each thread, made beforehand. The threads write to different elements and the
  // list never grows, so no lock is needed.
  std::vector<int> statuses(64, 0);
  for (int i = 0; i < 64; ++i) {
    senders.emplace_back([&, i] {
      const std::string& body = i % 2 ? array_body : text_body;
      RawConnection connection(fresh.port());
      connection.send("POST /api/v1/auth/login HTTP/1.1\r\n" + h +
                      "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body);
      statuses[static_cast<size_t>(i)] = status_of(connection.receive(milliseconds(120'000)));
    });
  }
  for (auto& sender : senders) sender.join();
  // Too many values (the array) or a name too long (the text): refused, never
  // parsed into memory; tries beyond the throttle's queue for one name are
  // turned away at once.
  for (int status : statuses)
    EXPECT_TRUE(status == 400 || status == 401 || status == 429) << status;

  // Back within 50 MB of where it started (waited for, not timed).
  size_t after_mb = resident_megabytes(fresh.pid());
  // Waits up to 100 times 0.1 s, about 10 seconds, and stops as soon as the figure is low enough.
  // Memory may go back to the system a little after the last answer.
  for (int i = 0; i < 100 && after_mb > start_mb + 50; ++i) {
    std::this_thread::sleep_for(milliseconds(100));
    after_mb = resident_megabytes(fresh.pid());
  }
  EXPECT_LE(after_mb, start_mb + 50) << "started at " << start_mb << " MB";
  std::cout << "[ memory ] resident " << start_mb << " MB before, " << after_mb
            << " MB after 64 bodies of 8 MB" << std::endl;

  auto stopping = Clock::now();
  fresh.stop();
  // Work left over from the 64 bodies must not hold up the stop.
  EXPECT_LT(seconds_since(stopping), 5.0);
}

TEST_F(Hostile, OverflowingLinesAndOrdersAreRefusedAndStoredOnesDoNotBreakReports) {
  Answer customer = service().call("POST", "/api/v1/customers",
                                   {{"name", "عميل الحدود"}, {"phone", "0100000001"}}, admin_);
  ASSERT_EQ(customer.status, 201) << customer.body;
  const std::string customer_id = customer.data()["id"].get<std::string>();
  // Builds an order from pairs of price and quantity, both as text the way a user types them, so
  // that the service's own parsing and limits are put to the test.
  auto order_of = [&](const std::vector<std::pair<std::string, std::string>>& lines) {
    json items = json::array();
    for (const auto& [price, quantity] : lines) {
      items.push_back({{"productType", "BANNER"},
                       {"itemDescription", "بند"},
                       {"widthCm", nullptr},
                       {"heightCm", nullptr},
                       {"unitPrice", price},
                       {"quantity", quantity}});
    }
    return json{{"customerId", customer_id}, {"paymentMethod", "CASH"}, {"items", items}};
  };
  struct Row {
    std::string label;
    std::vector<std::pair<std::string, std::string>> lines;
    int status;
  };
  // Third row: 10,000,000,000,000.00 is 10^15 piastres, and times 9223.373 that gives 9.223373 ×
  // 10^18, just above the 2^63 a signed 64-bit total can hold. The limits themselves are
  // 10,000,000.00 a line and 100,000,000.00 an order: ten lines of 5,000,000 times 2 reach it
  // exactly, eleven full lines pass it.
  const std::vector<Row> rows = {
      {"wraps to a negative total", {{"184467.45", "999999949785.696"}}, 400},
      {"wraps to 0.63", {{"184467.49", "999999732945.331"}}, 400},
      {"wraps to minus 2^63", {{"10000000000000", "9223.373"}}, 400},
      {"one line just over the line limit", {{"10000000.01", "1"}}, 400},
      {"quantity over its limit at price zero", {{"0", "10000000.001"}}, 400},
      {"eleven full lines pass the order limit",
       std::vector<std::pair<std::string, std::string>>(11, {"10000000", "1"}), 400},
      {"a price over any amount", {{"100000000.01", "0.001"}}, 400},
      {"the line limit itself", {{"10000000", "1"}}, 201},
      {"ten full lines make the order limit",
       std::vector<std::pair<std::string, std::string>>(10, {"5000000", "2"}), 201},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Answer answer = service().call("POST", "/api/v1/orders", order_of(row.lines), admin_);
    EXPECT_EQ(answer.status, row.status) << answer.body;
    if (row.status == 400) {
      EXPECT_GE(static_cast<unsigned char>(answer.message()[0]), 0xD8) << answer.message();
    } else {
      // An accepted order at the limit must not show a wrapped, negative total.
      EXPECT_GE(answer.data()["total_amount_piastres"].get<std::int64_t>(), 0);
    }
  }

  // Orders stored by an older version with wrapped totals: every report still answers.
  {
    // Written straight into the database, as the service would now refuse such orders. The rows
    // stay for the tests that run after this one.
    Db db(database_location(dir_->path() / "data"));
    for (int i = 0; i < 2; ++i) {
      std::string id = "wrapped-" + std::to_string(i);
      // Total and paid amount lie at opposite ends of the 64-bit range, so their difference does
      // not fit in it, nor does the sum over the two orders. The date lies in January 2026, inside
      // the periods asked for below.
      db.run(
          "INSERT INTO orders (id, order_number, customer_id, payment_method, status, "
          "payment_status, total_amount_piastres, paid_amount_piastres, source, created_at, "
          "updated_at) VALUES (?, ?, ?, 'CASH', 'CONFIRMED', 'FULLY_PAID', ?, ?, 'WEB', ?, ?)",
          id, "ORD-WRAPPED-" + std::to_string(i), customer_id,
          std::numeric_limits<std::int64_t>::min() + 1,
          std::numeric_limits<std::int64_t>::max() - 1, "2026-01-15T10:00:00.000Z",
          "2026-01-15T10:00:00.000Z");
      // Price 1 with nearly the largest quantity and line total: adding the two orders' lines in a
      // product report passes the 64-bit range as well.
      db.run(
          "INSERT INTO order_items (id, order_id, line_no, product_type, kind, item_description, "
          "unit_price_piastres, quantity_scaled, line_total_piastres) VALUES (?, ?, 1, 'BANNER', "
          "'BANNER', 'x', 1, ?, ?)",
          id + "-line", id, std::numeric_limits<std::int64_t>::max() - 1,
          std::numeric_limits<std::int64_t>::max() - 1);
    }
  }
  for (std::string path :
       {"/api/v1/reports/dashboard-summary", "/api/v1/reports/monthly-pnl?dateTo=2026-01-31",
        "/api/v1/reports/cash-flow",
        "/api/v1/reports/top-products?dateFrom=2026-01-01&dateTo=2026-01-31",
        "/api/v1/reports/top-customers?dateFrom=2026-01-01&dateTo=2026-01-31",
        "/api/v1/reports/profitability/order/wrapped-0", "/api/v1/orders",
        "/api/v1/treasury/actual-balance"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(service().call("GET", path, nullptr, admin_).status, 200);
  }
}

TEST_F(Hostile, WorkshopRolesReadOrdersWithoutCustomerOrMoney) {
  for (const auto& [name, role] :
       std::vector<std::pair<std::string, std::string>>{{"floor_worker", "WORKER"},
                                                        {"floor_designer", "DESIGNER"},
                                                        {"front_cashier", "CASHIER"}}) {
    Answer made = service().call("POST", "/api/v1/users",
                                 {{"username", name},
                                  {"password", "pass-1234"},
                                  {"fullName", name},
                                  {"roleNames", json::array({role})}},
                                 admin_);
    ASSERT_EQ(made.status, 201) << made.body;
  }
  Answer customer = service().call("POST", "/api/v1/customers",
                                   {{"name", "عميل الورشة"}, {"phone", "0100000002"}}, admin_);
  ASSERT_EQ(customer.status, 201);
  Answer order = service().call("POST", "/api/v1/orders",
                                {{"customerId", customer.data()["id"]},
                                 {"paymentMethod", "CASH"},
                                 {"items", json::array({{{"productType", "BANNER"},
                                                         {"itemDescription", "بانر المدخل"},
                                                         {"widthCm", 200},
                                                         {"heightCm", 100},
                                                         {"unitPrice", "150.00"},
                                                         {"quantity", "2.000"}}})}},
                                admin_);
  ASSERT_EQ(order.status, 201) << order.body;
  const std::string id = order.data()["id"].get<std::string>();
  // The whole list is read (and kept for reuse) first.
  ASSERT_EQ(service().call("GET", "/api/v1/orders", nullptr, admin_).status, 200);

  // Fields that a workshop role must not find at all; an empty or null value would fail too, as
  // the checks ask whether the key is there.
  const std::vector<std::string> money = {"customer_name",        "customer_phone",
                                          "customer_id",          "total_amount_piastres",
                                          "paid_amount_piastres", "remaining_amount_piastres",
                                          "payment_status",       "payment_method"};
  struct Row {
    std::string user;
    bool whole;
  };
  for (const Row& row : std::vector<Row>{{"floor_worker", false},
                                         {"floor_designer", false},
                                         {"front_cashier", true},
                                         {"admin", true}}) {
    SCOPED_TRACE(row.user);
    std::string token = row.user == "admin" ? admin_ : service().login(row.user, "pass-1234");
    // The admin has read this list before. A reused answer must therefore not carry the full
    // fields over to a worker or designer.
    Answer list = service().call("GET", "/api/v1/orders", nullptr, token);
    ASSERT_EQ(list.status, 200);
    json listed;
    // Found by its id, because orders of earlier tests are in the list too. If it is missing,
    // listed stays null and the assertion below stops the test.
    for (const auto& item : list.data()["items"]) {
      if (item["id"] == id) listed = item;
    }
    ASSERT_TRUE(listed.is_object());
    EXPECT_EQ(listed["order_number"], order.data()["order_number"]);
    EXPECT_TRUE(listed.contains("status"));
    // Checked both ways: the workshop must not see these fields, and the cashier and admin must
    // still get every one of them.
    for (const auto& field : money) EXPECT_EQ(listed.contains(field), row.whole) << field;

    Answer detail = service().call("GET", "/api/v1/orders/" + id, nullptr, token);
    ASSERT_EQ(detail.status, 200);
    const json& line = detail.data()["items"][0];
    EXPECT_EQ(line["item_description"], "بانر المدخل");
    // The quantity is stored in thousandths, so "2.000" becomes 2000.
    EXPECT_EQ(line["quantity_scaled"], 2000);
    EXPECT_EQ(line["width_cm"], 200.0);
    EXPECT_EQ(line.contains("unit_price_piastres"), row.whole);
    EXPECT_EQ(line.contains("line_total_piastres"), row.whole);
    for (const auto& field : money) EXPECT_EQ(detail.data().contains(field), row.whole) << field;
    // The board's next read, the line's job, is still there for the workshop.
    if (!row.whole && !line["production_job_id"].is_null()) {
      // The job is asked for by the id of the order line; production_job_id only tells whether
      // there is a job to ask for.
      EXPECT_EQ(service()
                    .call("GET", "/api/v1/production/jobs/" + line["id"].get<std::string>(),
                          nullptr, token)
                    .status,
                200);
    }
  }
}

TEST_F(Hostile, DatesOutsideTheYears2000To2100AndTextsWithNulAreRefused) {
  struct Row {
    std::string query;
    int status;
  };
  // The fourth row holds the first and the last day allowed, and the rows before it each have a
  // date outside them. In the last row %00 decodes to a NUL character inside the date.
  for (const Row& row : std::vector<Row>{{"dateTo=9999-12-31", 400},
                                         {"dateFrom=1999-12-31&dateTo=2026-01-01", 400},
                                         {"dateFrom=2026-01-01&dateTo=2101-01-01", 400},
                                         {"dateFrom=2000-01-01&dateTo=2100-12-31", 200},
                                         {"dateTo=2026-01-0%00", 400}}) {
    for (std::string report : {"top-products", "top-customers", "cash-flow"}) {
      SCOPED_TRACE(report + "?" + row.query);
      Answer answer =
          service().call("GET", "/api/v1/reports/" + report + "?" + row.query, nullptr, admin_);
      EXPECT_EQ(answer.status, row.status) << answer.body;
      if (row.status == 400) {
        EXPECT_GE(static_cast<unsigned char>(answer.message()[0]), 0xD8);
      }
    }
  }
  Answer pnl =
      service().call("GET", "/api/v1/reports/monthly-pnl?dateTo=9999-12-31", nullptr, admin_);
  EXPECT_EQ(pnl.status, 400);

  // A NUL anywhere in a text is refused the same way on both engines.
  json before = snapshot();
  // Put together from three parts because a text made from one literal would stop at the NUL, and
  // the request would carry none.
  std::string with_nul = std::string("عميل") + '\0' + "مخفي";
  Answer customer = service().call("POST", "/api/v1/customers",
                                   {{"name", with_nul}, {"phone", "0100000003"}}, admin_);
  EXPECT_EQ(customer.status, 400);
  EXPECT_EQ(customer.message(), "لا يقبل النص المرسل الحرف الفارغ (NUL)");
  // Name and phone are valid here and only the name of an extra field holds the NUL, so field
  // names have to be checked as well as values.
  Answer in_key =
      service().call("POST", "/api/v1/customers",
                     {{"name", "عميل"}, {"phone", "0100000004"}, {with_nul, "x"}}, admin_);
  EXPECT_EQ(in_key.status, 400);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Hostile, ExpiredAndLoggedOutTokensAreRefused) {
  TempDir dir;
  // 0.001 hours: a session ends after 3.6 s without use, well apart from the
  // half second between uses below even when the machine is busy.
  Service sessions(dir.path() / "data", {{"QIMO_SESSION_IDLE_HOURS", "0.001"}});
  // Three logins of one user give three separate sessions; ending one must leave the others as
  // they are.
  std::string idle = sessions.login("admin", kAdminPassword);
  std::string kept = sessions.login("admin", kAdminPassword);
  std::string ended = sessions.login("admin", kAdminPassword);

  Answer out = sessions.call("POST", "/api/v1/auth/logout", json::object(), ended);
  EXPECT_EQ(out.status, 200);
  Answer after_logout = sessions.call("GET", "/api/v1/orders", nullptr, ended);
  EXPECT_EQ(after_logout.status, 401);
  EXPECT_EQ(after_logout.message(), "انتهت صلاحية الجلسة، يرجى تسجيل الدخول من جديد");
  // The token is no longer known after the first logout, so a second one is refused like any other
  // request.
  EXPECT_EQ(sessions.call("POST", "/api/v1/auth/logout", json::object(), ended).status, 401);

  // Used every half second, one session stays; the unused one ends.
  for (int i = 0; i < 9; ++i) {
    // Nine rounds of half a second last at least 4.5 s, longer than the 3.6 s limit. The session
    // lives past it only because each use starts the time again.
    EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, kept).status, 200);
    std::this_thread::sleep_for(milliseconds(500));
  }
  EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, idle).status, 401);
  EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, kept).status, 200);

  // Expired rows are removed: after another idle spell one login leaves one row.
  std::this_thread::sleep_for(milliseconds(4000));
  // After 4 s without use the session kept alive above has expired too, so the row of this new
  // login is the only one that may remain.
  sessions.login("admin", kAdminPassword);
  EXPECT_EQ(Db(database_location(dir.path() / "data")).scalar("SELECT COUNT(*) FROM sessions"), 1);
}

}  // namespace
}  // namespace qimo::test
