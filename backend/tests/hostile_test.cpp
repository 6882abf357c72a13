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
#include <thread>
#include <vector>

#include "db.h"
#include "pg_server.h"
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
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    Answer read = service().call("GET", "/api/v1/orders", nullptr, admin_);
    EXPECT_EQ(read.status, 200);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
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

TEST_F(Hostile, ALoginFloodLeavesReadsAnsweredAndUnknownNamesCostTheSame) {
  json before = snapshot();
  std::atomic<bool> flooding = true;
  std::atomic<int> floods = 0;
  std::vector<std::thread> flooders;
  for (int t = 0; t < 8; ++t) {
    flooders.emplace_back([&, t] {
      for (int i = 0; flooding; ++i) {
        // Many names, so that the per-name pause does not make the flood cheap.
        service().call("POST", "/api/v1/auth/login",
                       {{"username", "flood-" + std::to_string(t) + "-" + std::to_string(i)},
                        {"password", "wrong"}});
        ++floods;
      }
    });
  }
  std::this_thread::sleep_for(milliseconds(500));
  std::vector<double> seconds;
  for (int i = 0; i < 10; ++i) {
    auto start = Clock::now();
    Answer read = service().call("GET", "/api/v1/orders", nullptr, admin_);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    EXPECT_EQ(read.status, 200);
    std::this_thread::sleep_for(milliseconds(100));
  }
  flooding = false;
  for (auto& flooder : flooders) flooder.join();
  EXPECT_GT(floods.load(), 8);
  EXPECT_LT(*std::max_element(seconds.begin(), seconds.end()), 1.0);
  EXPECT_EQ(snapshot(), before);

  // A wrong password for a real user and any password for an unknown name take
  // about as long (coarsely: neither is three times the other).
  auto timed = [&](const std::string& username) {
    auto start = Clock::now();
    Answer answer =
        service().call("POST", "/api/v1/auth/login", {{"username", username}, {"password", "x"}});
    EXPECT_EQ(answer.status, 401);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  timed("warm-up-unknown");
  std::vector<double> real, unknown;
  for (int i = 0; i < 3; ++i) {
    real.push_back(timed("timing_user"));
    unknown.push_back(timed("nobody-" + std::to_string(i)));
  }
  std::sort(real.begin(), real.end());
  std::sort(unknown.begin(), unknown.end());
  EXPECT_LT(real[1], unknown[1] * 3) << real[1] << " s against " << unknown[1] << " s";
  EXPECT_LT(unknown[1], real[1] * 3) << unknown[1] << " s against " << real[1] << " s";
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
  // 0.0005 hours: a session ends after 1.8 s without use.
  Service sessions(dir.path() / "data", {{"QIMO_SESSION_IDLE_HOURS", "0.0005"}});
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
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, kept).status, 200);
    std::this_thread::sleep_for(milliseconds(500));
  }
  EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, idle).status, 401);
  EXPECT_EQ(sessions.call("GET", "/api/v1/orders", nullptr, kept).status, 200);

  // Expired rows are removed: after another idle spell one login leaves one row.
  std::this_thread::sleep_for(milliseconds(2500));
  sessions.login("admin", kAdminPassword);
  EXPECT_EQ(Db(database_location(dir.path() / "data")).scalar("SELECT COUNT(*) FROM sessions"), 1);
}

}  // namespace
}  // namespace qimo::test
