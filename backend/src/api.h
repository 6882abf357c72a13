// Request handling shared by every endpoint: the answer envelope, refusals
// as ApiError, bearer-token checks, role checks and JSON body fields.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db.h"
#include "decimal.h"
#include "response_cache.h"
#include "settings.h"

namespace qimo {

using json = nlohmann::json;

// A refusal: status and the Arabic message the client shows unchanged.
struct ApiError {
  int status;
  std::string message;
  // A fixed word for refusals a screen answers with a question of its own
  // (sent as `error.code`); empty for the rest.
  std::string code = {};
};

[[noreturn]] inline void refuse(int status, std::string message) {
  throw ApiError{status, std::move(message)};
}
[[noreturn]] inline void refuse_coded(int status, std::string code, std::string message) {
  throw ApiError{status, std::move(message), std::move(code)};
}

// Request bodies nest at most this deep; deeper text is refused unparsed.
inline constexpr size_t kMaxJsonDepth = 64;
// and hold at most this many values (a queued batch of orders is far below it).
inline constexpr size_t kMaxJsonValues = 200'000;
// Parses a request body; refuses with 400 when it is not JSON, nests too deep,
// holds too many values or has a NUL in any text.
json parse_body_json(std::string_view text);

struct SignedIn {
  std::string id;
  std::string username;
  std::string full_name;
  std::set<std::string> roles;
  bool has_any(const std::set<std::string>& wanted) const;
};

// Who may call an endpoint: anyone holding a valid token when roles is empty,
// else a user with at least one of the roles. Public endpoints skip the token.
struct Access {
  bool is_public = false;
  std::set<std::string> roles;
};

namespace access {
inline const Access kPublic{true, {}};
inline const Access kSignedIn{false, {}};
inline const Access kCustomers{false, {"ADMIN", "CASHIER", "MANAGER", "ACCOUNTANT"}};
inline const Access kOrders{false, {"ADMIN", "CASHIER", "MANAGER"}};
inline const Access kOrderDelete{false, {"ADMIN", "MANAGER"}};
// Reading the audit trail.
inline const Access kAudit{false, {"ADMIN", "MANAGER"}};
// Collecting money on an order and handing it over at the counter.
inline const Access kCounter{false, {"ADMIN", "CASHIER", "MANAGER"}};
inline const Access kProduction{false, {"ADMIN", "MANAGER", "WORKER", "DESIGNER"}};
// Cancelling a whole job (and sending its materials to scrap); also finishing
// a step whatever role it names.
inline const Access kProductionLead{false, {"ADMIN", "MANAGER"}};
inline const Access kInventory{false, {"ADMIN", "MANAGER", "ACCOUNTANT"}};
// The order form offers the active catalogue, so order takers read products too.
inline const Access kCatalogueRead{false, {"ADMIN", "MANAGER", "ACCOUNTANT", "CASHIER"}};
inline const Access kFinances{false, {"ADMIN", "ACCOUNTANT", "MANAGER"}};
inline const Access kReports{false, {"ADMIN", "ACCOUNTANT", "MANAGER"}};
inline const Access kAdmin{false, {"ADMIN"}};
}  // namespace access

// One request as a handler sees it.
class Call {
 public:
  Call(const httplib::Request& request, Db& db) : request_(request), db_(db) {}

  const httplib::Request& request() const { return request_; }
  Db& db() { return db_; }
  const SignedIn& user() const { return *user_; }
  void set_user(SignedIn user) { user_ = std::move(user); }
  const std::string& bearer_token() const { return token_; }
  void set_bearer_token(std::string token) { token_ = std::move(token); }

  // Path parameter captured by the route's pattern, from 1.
  std::string param(size_t index) const { return request_.matches[index].str(); }
  std::optional<std::string> query(const std::string& name) const;
  // The JSON body, which must be an object.
  const json& body();

 private:
  const httplib::Request& request_;
  Db& db_;
  std::optional<SignedIn> user_;
  std::string token_;
  std::optional<json> body_;
};

struct Reply {
  Reply(int status, json data) : status(status), data(std::move(data)) {}
  // An answer whose data was already written as JSON text.
  static Reply written(int status, std::string text) {
    Reply reply(status, nullptr);
    reply.raw_data = std::move(text);
    return reply;
  }

  int status;
  json data;
  std::string raw_data;  // used instead of data when set
};

using Handler = std::function<Reply(Call&)>;

// One registered endpoint: its method, path pattern and who may call it.
struct Route {
  std::string method;
  std::string pattern;
  Access access;
};

// Whether a read's answer may be reused until the next write: list answers
// that depend only on the data (not on the caller beyond the access check,
// nor on the clock).
enum class Reuse { kNever, kUntilNextWrite };

// Every request runs on a connection of its own from the pool: a read in one
// snapshot, a signed-in write in one transaction (its handler's own
// transactions nest in it), so reads never wait for each other and writes
// take SQLite's write lock in turn (on a shared server, a write that
// conflicts with another service's runs again). Public endpoints (the login)
// open their own transactions, so a password hash never holds the write lock.
// While the database cannot be reached every request answers 503.
class Api {
 public:
  Api(httplib::Server& server, DbPool& pool);

  void get(const std::string& pattern, const Access& access, Handler handler,
           Reuse reuse = Reuse::kNever);
  void post(const std::string& pattern, const Access& access, Handler handler);
  void patch(const std::string& pattern, const Access& access, Handler handler);
  void put(const std::string& pattern, const Access& access, Handler handler);
  void del(const std::string& pattern, const Access& access, Handler handler);
  // A POST that runs alone: outside any transaction, once every other request
  // in flight has ended, while new ones are answered 503 (a restore replacing
  // the database file). The pool's idle connections are closed after it.
  void post_alone(const std::string& pattern, const Access& access, Handler handler);

  // Every endpoint registered so far, in registration order.
  const std::vector<Route>& routes() const { return routes_; }
  // False while the database is not ready to serve (it is being waited for).
  void set_ready(bool ready) { ready_.store(ready); }

 private:
  enum class Turn { kShared, kAlone };
  httplib::Server::Handler wrap(Access access, Handler handler, Reuse reuse,
                                Turn turn = Turn::kShared);
  // Requests in flight: each is counted while it runs; an alone one waits
  // until it is the only one and keeps new ones out meanwhile.
  bool enter();
  void leave();
  void run_alone(Call& call, const Handler& handler, httplib::Response& response);
  void sign_in(Call& call, const Access& access);
  // Runs the handler in the transaction or snapshot its method needs.
  Reply run(Call& call, const Access& access, const Handler& handler);
  Reply run_once(Call& call, const Access& access, const Handler& handler);
  void answer(Call& call, const Access& access, const Handler& handler, Reuse reuse,
              httplib::Response& response);
  // The version of the data that cached answers are filed under, and its
  // advance after a committed write (shared with the other services of a
  // shop that use the same server).
  std::uint64_t data_version(Db& db);
  void advance_data_version(Db& db);
  void serve_reusable(Call& call, const Access& access, const Handler& handler,
                      httplib::Response& response);

  httplib::Server& server_;
  DbPool& pool_;
  ResponseCache answers_;
  std::vector<Route> routes_;
  std::atomic<bool> ready_{true};
  std::mutex turns_mutex_;
  std::condition_variable turns_changed_;
  std::size_t in_flight_ = 0;
  bool alone_ = false;
};

void send_envelope_error(httplib::Response& response, int status, const std::string& message,
                         const std::string& code = {});

// Body fields. Each refuses with 400 and an Arabic message naming the field.
namespace field {
std::string text(const json& body, const char* key, const char* label);  // required, non-blank
std::string text_or(const json& body, const char* key, const std::string& fallback);  // optional
std::optional<std::string> nullable_text(const json& body, const char* key, const char* label);
bool boolean(const json& body, const char* key, const char* label);  // true/false or 1/0
std::int64_t money(const json& body, const char* key, const char* label, bool allow_zero);
std::int64_t quantity(const json& body, const char* key, const char* label, bool allow_zero);
// A code from a fixed list.
std::string code(const json& body, const char* key, const char* label,
                 std::initializer_list<const char*> allowed);
const json& array(const json& body, const char* key, const char* label);
}  // namespace field

}  // namespace qimo
