// Request handling shared by every endpoint: the answer envelope, refusals
// as ApiError, bearer-token checks, role checks and JSON body fields.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "db.h"
#include "decimal.h"
#include "settings.h"

namespace qimo {

using json = nlohmann::json;

// A refusal: status and the Arabic message the client shows unchanged.
struct ApiError {
  int status;
  std::string message;
};

[[noreturn]] inline void refuse(int status, std::string message) {
  throw ApiError{status, std::move(message)};
}

// Request bodies nest at most this deep; deeper text is refused unparsed.
inline constexpr size_t kMaxJsonDepth = 64;
// Parses a request body; refuses with 400 when it is not JSON or nests too deep.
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
  Call(const httplib::Request& request, Db& db, std::unique_lock<std::mutex>& lock)
      : request_(request), db_(db), lock_(lock) {}

  // Runs slow work that touches neither the database nor shared state with the
  // service's lock released, so other requests go on meanwhile.
  template <class Work>
  auto unlocked(Work&& work) {
    struct Relock {
      std::unique_lock<std::mutex>& lock;
      ~Relock() { lock.lock(); }
    };
    lock_.unlock();
    Relock relock{lock_};
    return work();
  }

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
  std::unique_lock<std::mutex>& lock_;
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

class Api {
 public:
  Api(httplib::Server& server, Db& db);

  void get(const std::string& pattern, const Access& access, Handler handler);
  void post(const std::string& pattern, const Access& access, Handler handler);
  void patch(const std::string& pattern, const Access& access, Handler handler);
  void del(const std::string& pattern, const Access& access, Handler handler);

 private:
  httplib::Server::Handler wrap(Access access, Handler handler);

  httplib::Server& server_;
  Db& db_;
  std::mutex mutex_;  // one request at a time on the one connection
};

void send_envelope_error(httplib::Response& response, int status, const std::string& message);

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
