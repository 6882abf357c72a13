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
#include <functional>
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
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() { ::close(fd_); }

  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // What arrives until the service closes the connection or the answer's
  // length is complete, or until timeout; "" when nothing came.
  std::string receive(milliseconds timeout) {
    std::string text;
    auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
      pollfd fd{fd_, POLLIN, 0};
      int left =
          static_cast<int>(std::chrono::duration_cast<milliseconds>(until - Clock::now()).count());
      if (::poll(&fd, 1, std::max(left, 1)) <= 0) break;
      char buffer[8192];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      if (complete(text)) break;
    }
    return text;
  }

 private:
  static bool complete(const std::string& text) {
    auto head_end = text.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    auto length = text.find("Content-Length: ");
    if (length == std::string::npos || length > head_end) return true;
    return text.size() >= head_end + 4 + std::stoul(text.substr(length + 16));
  }

  int fd_;
};

int status_of(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
  return std::stoi(answer.substr(9, 3));
}

std::string body_of(const std::string& answer) {
  auto head_end = answer.find("\r\n\r\n");
  return head_end == std::string::npos ? std::string() : answer.substr(head_end + 4);
}

class Hostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    service_ = std::make_unique<Service>(dir_->path() / "data");
    admin_ = service_->login("admin", kAdminPassword);
    for (const char* name : {"timing_user", "throttled_user"}) {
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
    service_.reset();
    dir_.reset();
  }

  Service& service() { return *service_; }
  int port() const { return service_->port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(service_->port()); }

  // A request sent as raw text; answers the whole answer text.
  std::string exchange(const std::string& text, milliseconds timeout = milliseconds(10'000)) {
    RawConnection connection(port());
    connection.send(text);
    return connection.receive(timeout);
  }

  std::string request(const std::string& method, const std::string& path,
                      const std::vector<std::string>& headers, const std::string& body = {}) {
    std::string text = method + " " + path + " HTTP/1.1\r\n";
    for (const auto& header : headers) text += header + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return text + body;
  }

  // The service's data as a user sees it, plus the count of sessions.
  json snapshot() {
    json data = {{"customers", service().call("GET", "/api/v1/customers", nullptr, admin_).body},
                 {"orders", service().call("GET", "/api/v1/orders", nullptr, admin_).body}};
    data["sessions"] = Db(database_location(dir_->path() / "data"))
                           .scalar("SELECT COUNT(*) FROM sessions")
                           .value_or(-1);
    return data;
  }

  void expect_still_answering() {
    Answer read = service().call("GET", "/api/v1/orders", nullptr, admin_);
    EXPECT_EQ(read.status, 200);
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<Service> service_;
  static inline std::string admin_;
};

std::string nested(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(Hostile, RefusedRequestsLeaveTheServiceUpAndTheDataUnchanged) {
  const std::string json_type = "Content-Type: application/json";
  const std::string bearer = "Authorization: Bearer " + admin_;
  const std::string login =
      R"({"username":"admin","password":")" + std::string(kAdminPassword) + R"("})";
  const std::string customer = R"({"name":"عميل","phone":"0100","address":""})";
  std::string many_headers;
  for (int i = 0; i < 200; ++i) many_headers += "X-Filler-" + std::to_string(i) + ": x\r\n";
  many_headers.resize(many_headers.size() - 2);

  struct Row {
    std::string label;
    std::string text;  // the whole request
    int status;
  };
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
       request("GET", "/api/v1/orders", {"Host: " + host(), bearer, many_headers}), 400},
      {"one header of 100 KB",
       request("GET", "/api/v1/orders",
               {"Host: " + host(), bearer, "X-Big: " + std::string(100'000, 'a')}),
       400},
  };

  json before = snapshot();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::string answer = exchange(row.text);
    EXPECT_EQ(status_of(answer), row.status);
    json envelope = json::parse(body_of(answer), nullptr, false);
    ASSERT_TRUE(envelope.is_object()) << answer.substr(0, 200);
    EXPECT_EQ(envelope["success"], false);
    std::string message = envelope["error"]["message"].get<std::string>();
    // Arabic: the message starts with a letter of the Arabic block (0xD8..0xDB lead bytes).
    ASSERT_FALSE(message.empty());
    EXPECT_GE(static_cast<unsigned char>(message[0]), 0xD8) << message;
    expect_still_answering();
    EXPECT_EQ(snapshot(), before);
  }

  // A refused body is never read as a further request on the same connection.
  {
    std::string smuggled =
        request("POST", "/api/v1/auth/login", {"Host: " + host(), json_type}, login);
    RawConnection connection(port());
    connection.send("POST /api/v1/customers HTTP/1.1\r\nHost: " + host() +
                    "\r\nContent-Type: text/plain\r\nContent-Length: " +
                    std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled);
    EXPECT_EQ(status_of(connection.receive(milliseconds(5000))), 415);
    EXPECT_EQ(connection.receive(milliseconds(1500)), "");
    EXPECT_EQ(snapshot(), before);
  }

  // The same requests from the service's own and the app origins are served.
  for (const std::string& origin : {"http://" + host(), std::string("qimo://app")}) {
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
    Settings settings;
    settings.port = c.port;
    settings.cors_origins = {"qimo://app", "http://qimo.localhost"};
    httplib::Request screened;
    screened.method = "GET";
    screened.headers.emplace("Host",
                             c.header == "Host" ? c.value : "127.0.0.1:" + std::to_string(c.port));
    if (c.header == "Origin") screened.headers.emplace("Origin", c.value);
    auto refusal = screen_request(settings, screened);
    EXPECT_EQ(refusal ? refusal->status : 0, c.status);
  }

  // The same over HTTP at this service's port.
  const std::string bearer = "Authorization: Bearer " + admin_;
  const std::string own = std::to_string(port());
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
    SCOPED_TRACE(headers.back());
    headers.push_back(bearer);
    EXPECT_EQ(status_of(exchange(request("GET", "/api/v1/orders", headers))), status);
  }
}

TEST_F(Hostile, SlowHeadersNeitherStarveANormalReadNorStayOpen) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port()));
    slow.back()->send("GET /api/v1/orders HTTP/1.1\r\nHost: " + host() + "\r\n");
  }
  std::atomic<bool> trickling = true;
  std::thread trickle([&] {
    for (int round = 0; trickling && round < 20; ++round) {
      for (auto& connection : slow) connection->send("X-Slow: 1\r\n");
      std::this_thread::sleep_for(milliseconds(500));
    }
  });
  // A read that waited behind the slow connections would wait until their
  // 5-second head deadline; half of it is a bound that load alone cannot cross.
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    Answer read = service().call("GET", "/api/v1/orders", nullptr, admin_);
    EXPECT_EQ(read.status, 200);
    EXPECT_LT(Clock::now() - start, milliseconds(2500));
    std::this_thread::sleep_for(milliseconds(500));
  }
  // Past the head deadline every slow connection has been closed or refused.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  int closed = 0;
  for (auto& connection : slow) {
    std::string answer = connection->receive(milliseconds(2000));
    if (answer.empty() || status_of(answer) >= 400) ++closed;
  }
  trickling = false;
  trickle.join();
  EXPECT_EQ(closed, 24);
  expect_still_answering();
}

// The middle of a handful of durations.
double median(std::vector<double> seconds) {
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
          std::lock_guard lock(logins_lock);
          logins.push_back(took);
        }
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
  const int floods_during_reads = floods.load() - floods_before_reads;
  flooding = false;
  for (auto& flooder : flooders) flooder.join();
  // The reads were answered while the flood went on, not once it stopped, and
  // each took a small part of what a login took beside it: a read that waited
  // behind the logins would take about as long as one.
  EXPECT_GT(floods_during_reads, 0);
  const double login = median(logins);
  EXPECT_LT(median(reads), login / 5) << median(reads) << " s a read, " << login << " s a login";
  EXPECT_LT(*std::max_element(reads.begin(), reads.end()), login * 2)
      << *std::max_element(reads.begin(), reads.end()) << " s the slowest read, " << login
      << " s a login";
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
    EXPECT_EQ(answer.status, 401);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  timed("warm-up-unknown");
  std::vector<double> real, unknown;
  for (int i = 0; i < tries; ++i) {
    real.push_back(timed("timing_real_" + std::to_string(i)));
    unknown.push_back(timed("nobody-" + std::to_string(i)));
  }
  const double real_best = *std::min_element(real.begin(), real.end());
  const double unknown_best = *std::min_element(unknown.begin(), unknown.end());
  EXPECT_LT(real_best, unknown_best * 3) << real_best << " s against " << unknown_best << " s";
  EXPECT_LT(unknown_best, real_best * 3) << unknown_best << " s against " << real_best << " s";
}

TEST_F(Hostile, FiveFailedLoginsPauseThatNameEvenForTheRightPassword) {
  json login = {{"username", "throttled_user"}, {"password", "wrong"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(service().call("POST", "/api/v1/auth/login", login).status, 401);
  }
  json before = snapshot();
  login["password"] = "pass-1234";
  Answer paused = service().call("POST", "/api/v1/auth/login", login);
  EXPECT_EQ(paused.status, 429);
  EXPECT_EQ(paused.message(),
            "محاولات دخول خاطئة كثيرة لهذا المستخدم، يرجى الانتظار نصف دقيقة ثم المحاولة من جديد");
  EXPECT_EQ(snapshot(), before);
  // Other names are not paused.
  EXPECT_EQ(service()
                .call("POST", "/api/v1/auth/login",
                      {{"username", "timing_user"}, {"password", "pass-1234"}})
                .status,
            200);
}

TEST_F(Hostile, ExpiredAndLoggedOutTokensAreRefused) {
  TempDir dir;
  // 0.001 hours: a session ends after 3.6 s without use, well apart from the
  // half second between uses below even when the machine is busy.
  Service sessions(dir.path() / "data", {{"QIMO_SESSION_IDLE_HOURS", "0.001"}});
  std::string idle = sessions.login("admin", kAdminPassword);
  std::string kept = sessions.login("admin", kAdminPassword);
  std::string ended = sessions.login("admin", kAdminPassword);

  Answer out = sessions.call("POST", "/api/v1/auth/logout", json::object(), ended);
  EXPECT_EQ(out.status, 200);
  Answer after_logout = sessions.call("GET", "/api/v1/orders", nullptr, ended);
  EXPECT_EQ(after_logout.status, 401);
  EXPECT_EQ(after_logout.message(), "انتهت صلاحية الجلسة، يرجى تسجيل الدخول من جديد");
  EXPECT_EQ(sessions.call("POST", "/api/v1/auth/logout", json::object(), ended).status, 401);

  // Used every half second, one session stays; the unused one ends.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, kept).status, 200);
    std::this_thread::sleep_for(milliseconds(500));
  }
  EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, idle).status, 401);
  EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, kept).status, 200);

  // Expired rows are removed: after another idle spell one login leaves one row.
  std::this_thread::sleep_for(milliseconds(4000));
  sessions.login("admin", kAdminPassword);
  EXPECT_EQ(Db(database_location(dir.path() / "data")).scalar("SELECT COUNT(*) FROM sessions"), 1);
}

}  // namespace
}  // namespace qimo::test
