/*
 * Turns registered endpoints into HTTP handlers that check the caller, run the handler against the
 * database and wrap its result in a success or error envelope. A request passes the readiness
 * check and the turn counter, leases a connection, signs in, then runs in a snapshot, a
 * transaction or alone. Refusals travel as thrown ApiError from any depth and become responses in
 * one place, the lambda built by wrap. Reusable reads go through a cache filed by data version,
 * which successful writes advance. The field helpers at the end check single body values and
 * refuse the same way.
 */
#include "api.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "auth.h"
#include "db_engine.h"
#include "money.h"

namespace qimo {

namespace {

const char* kForbidden = "ليس لديك صلاحية لتنفيذ هذا الإجراء.";
const char* kInternal = "حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.";
const char* kUnavailable = "تعذر الوصول إلى قاعدة بيانات المحل حالياً؛ يرجى المحاولة بعد قليل.";
// Many PCs writing the same records at once, more often than the retries allow.
const char* kNulRefused = "لا يقبل النص المرسل الحرف الفارغ (NUL)";
const char* kBusy = "قاعدة بيانات المحل مشغولة بعمليات أخرى الآن؛ يرجى المحاولة بعد قليل.";
const char* kAloneNow = "يجري الآن استرجاع نسخة احتياطية للبيانات؛ يرجى المحاولة بعد لحظات.";
const char* kOthersRunning =
    "طلبات أخرى ما زالت قيد التنفيذ على الخدمة؛ لم يتم تغيير شيء، يرجى المحاولة بعد قليل.";
// How long an alone request waits for the others in flight to end.
constexpr auto kAloneWait = std::chrono::seconds(30);

// Invalid UTF-8 in a message is replaced rather than thrown on; the default dump would throw, and
// this also runs inside wrap's catch blocks, where nothing further would catch it.
void send_json(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                       "application/json; charset=utf-8");
}

std::string bearer_of(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  // The scheme is matched exactly, capital B and one space. A header that is just the prefix gives
  // an empty token, which sign_in refuses like a missing header.
  if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return {};
  return header.substr(prefix.size());
}

std::string trimmed(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// How deeply arrays and objects nest in JSON text and how many values they
// hold (commas and brackets outside strings, counted until a limit passes).
struct JsonShape {
  size_t depth = 0;
  size_t values = 0;
};

// Scans once without building anything, so oversized text is turned away before the parser spends
// memory on it. The values figure is an estimate: "[1,2,3]" counts 3, one bracket plus two commas,
// and "[[1,2],3]" counts 4 with depth 2. Malformed text is left for the parser to reject.
JsonShape shape_of(std::string_view text, size_t depth_limit, size_t values_limit) {
  JsonShape shape;
  size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      // The character after a backslash is skipped whatever it is, so an escaped quote does not
      // end the string and brackets behind it stay uncounted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      shape.depth = std::max(shape.depth, ++depth);
      ++shape.values;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ',') {
      ++shape.values;
    }
    // Stopping at the first excess leaves the shape just past a limit, which is what
    // parse_body_json tests for; the real totals may be higher.
    if (shape.depth > depth_limit || shape.values > values_limit) break;
  }
  return shape;
}

// No text of the service's data holds a NUL: one engine would keep it, the
// other cut the text there.
bool holds_nul(const json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
  if (value.is_array()) {
    return std::any_of(value.begin(), value.end(),
                       [](const json& item) { return holds_nul(item); });
  }
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if (key.find('\0') != std::string::npos || holds_nul(item)) return true;
    }
  }
  return false;
}

}  // namespace

json parse_body_json(std::string_view text) {
  JsonShape shape = shape_of(text, kMaxJsonDepth, kMaxJsonValues);
  if (shape.depth > kMaxJsonDepth) refuse(400, "البيانات المرسلة متداخلة أكثر من المسموح");
  if (shape.values > kMaxJsonValues)
    refuse(400, "البيانات المرسلة تحتوي على عناصر أكثر من المسموح");
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) refuse(400, "البيانات المرسلة ليست بصيغة JSON صالحة");
  if (holds_nul(parsed)) refuse(400, kNulRefused);
  return parsed;
}

// An empty wanted set gives false, so sign_in tests for an empty role list before calling this.
bool SignedIn::has_any(const std::set<std::string>& wanted) const {
  for (const auto& role : wanted) {
    if (roles.count(role)) return true;
  }
  return false;
}

void send_envelope_error(httplib::Response& response, int status, const std::string& message,
                         const std::string& code) {
  json error = {{"message", message}};
  if (!code.empty()) error["code"] = code;
  send_json(response, status, {{"success", false}, {"error", std::move(error)}});
}

// An absent parameter gives nullopt while "?name=" gives an empty string; callers that treat both
// alike must say so themselves, as the audit log's cursor does.
std::optional<std::string> Call::query(const std::string& name) const {
  if (!request_.has_param(name.c_str())) return std::nullopt;
  std::string value = request_.get_param_value(name.c_str());
  if (value.find('\0') != std::string::npos) refuse(400, kNulRefused);
  return value;
}

// Parsed on first use and kept, so a handler that runs again after a conflict reads the same
// object. An empty request body is not valid JSON and is refused. The reference stays good as long
// as the Call does.
const json& Call::body() {
  if (!body_) {
    json parsed = parse_body_json(request_.body);
    if (!parsed.is_object()) refuse(400, "يجب أن تكون البيانات المرسلة كائن JSON");
    body_ = std::move(parsed);
  }
  return *body_;
}

Api::Api(httplib::Server& server, DbPool& pool) : server_(server), pool_(pool) {}

void Api::get(const std::string& pattern, const Access& access, Handler handler, Reuse reuse) {
  routes_.push_back({"GET", pattern, access});
  server_.Get(pattern, wrap(access, std::move(handler), reuse));
}
void Api::post(const std::string& pattern, const Access& access, Handler handler) {
  routes_.push_back({"POST", pattern, access});
  server_.Post(pattern, wrap(access, std::move(handler), Reuse::kNever));
}
void Api::patch(const std::string& pattern, const Access& access, Handler handler) {
  routes_.push_back({"PATCH", pattern, access});
  server_.Patch(pattern, wrap(access, std::move(handler), Reuse::kNever));
}
void Api::put(const std::string& pattern, const Access& access, Handler handler) {
  routes_.push_back({"PUT", pattern, access});
  server_.Put(pattern, wrap(access, std::move(handler), Reuse::kNever));
}
void Api::del(const std::string& pattern, const Access& access, Handler handler) {
  routes_.push_back({"DELETE", pattern, access});
  server_.Delete(pattern, wrap(access, std::move(handler), Reuse::kNever));
}
void Api::post_alone(const std::string& pattern, const Access& access, Handler handler) {
  routes_.push_back({"POST", pattern, access});
  server_.Post(pattern, wrap(access, std::move(handler), Reuse::kNever, Turn::kAlone));
}

// The flag test and the count share one lock, so no request can slip in between an alone request
// raising alone_ and its look at in_flight_. A true result must be paired with one leave().
bool Api::enter() {
  std::lock_guard lock(turns_mutex_);
  if (alone_) return false;
  ++in_flight_;
  return true;
}

void Api::leave() {
  std::lock_guard lock(turns_mutex_);
  --in_flight_;
  turns_changed_.notify_all();
}

namespace {

// Moves the data out of the reply, so its status may still be read afterwards but its data may
// not. Written text is spliced in unchecked and must already be valid JSON; the wrapper around it
// takes 24 characters, within the 32 reserved.
std::string envelope_of(Reply& reply) {
  if (reply.raw_data.empty()) {
    return json{{"success", true}, {"data", std::move(reply.data)}}.dump(
        -1, ' ', false, json::error_handler_t::replace);
  }
  std::string body;
  body.reserve(reply.raw_data.size() + 32);
  body.append("{\"success\":true,\"data\":").append(reply.raw_data).append("}");
  return body;
}

void send_body(httplib::Response& response, int status, std::string body) {
  response.status = status;
  response.body = std::move(body);
  response.set_header("Content-Type", "application/json; charset=utf-8");
}

}  // namespace

// A missing, expired or unknown token gives 401, a known user without a wanted role 403. Public
// routes return before the user is set, so their handlers must not call call.user().
void Api::sign_in(Call& call, const Access& access) {
  if (access.is_public) return;
  std::string token = bearer_of(call.request());
  if (token.empty()) refuse(401, "يرجى تسجيل الدخول أولاً");
  auto user = authenticate(call.db(), token);
  if (!user) refuse(401, "انتهت صلاحية الجلسة، يرجى تسجيل الدخول من جديد");
  if (!access.roles.empty() && !user->has_any(access.roles)) refuse(403, kForbidden);
  call.set_user(std::move(*user));
  call.set_bearer_token(std::move(token));
}

// A handler that throws never reaches commit. One that returns a Reply with an error status does
// commit, so a write that must be undone has to refuse by throwing.
Reply Api::run_once(Call& call, const Access& access, const Handler& handler) {
  if (call.request().method == "GET") {
    ReadSnapshot snapshot(call.db());
    return handler(call);
  }
  if (access.is_public) return handler(call);
  Transaction transaction(call.db());
  Reply reply = handler(call);
  transaction.commit();
  return reply;
}

// The whole handler runs again on a conflict, in a new snapshot or transaction, so anything it
// does outside the database may happen more than once. The reply of the last run is the one
// returned.
Reply Api::run(Call& call, const Access& access, const Handler& handler) {
  std::optional<Reply> reply;
  retry_on_conflict([&] { reply.emplace(run_once(call, access, handler)); });
  return std::move(*reply);
}

// Prefers the mark kept by the database, which other services also move; without one, the counter
// in this process is the version.
std::uint64_t Api::data_version(Db& db) {
  if (auto mark = db.connection().write_mark()) return static_cast<std::uint64_t>(*mark);
  return answers_.version();
}

void Api::advance_data_version(Db& db) {
  // The local counter moves first, so it has advanced even when the shared mark below cannot be
  // written.
  answers_.advance();
  // The write has committed; losing the server now must not report it as
  // failed. The other services then reuse their answers until the next write.
  try {
    db.connection().note_write();
  } catch (const DbError& error) {
    std::cerr << "[qimo-backend] the shared data version did not move: " << error.what()
              << std::endl;
  }
}

// Needs a signed-in route, since the caller's roles are read here. The access check has already
// passed, so neither a 304 nor a stored answer can bypass it.
void Api::serve_reusable(Call& call, const Access& access, const Handler& handler,
                         httplib::Response& response) {
  // The version is read before the data, so a stored answer is never older
  // than the version it is filed under.
  const std::uint64_t version = data_version(call.db());
  // Answers are filed per set of roles as well (an answer may leave out what a
  // role may not read), and their tag names that set, so a browser shared by
  // two users never reuses the other's copy.
  std::string roles;
  // The set iterates in sorted order, so equal role sets give equal text, such as "ADMIN+CASHIER".
  for (const auto& role : call.user().roles) roles += (roles.empty() ? "" : "+") + role;
  std::string etag = answers_.etag(version);
  // Inserted before the last character, to keep the tag's closing quote at the end.
  etag.insert(etag.size() - 1, "-" + roles);
  response.set_header("ETag", etag);
  response.set_header("Cache-Control", "private, no-cache");
  if (call.request().get_header_value("If-None-Match") == etag) {
    response.status = 304;
    return;
  }
  // The target includes the query string, so different filters or pages are filed apart.
  const std::string key = call.request().target + "\n" + roles;
  std::shared_ptr<const std::string> body = answers_.find(key, version);
  if (!body) {
    Reply reply = run(call, access, handler);
    // Answers other than 200 are sent but not stored, so the next request runs the handler again.
    if (reply.status != 200) return send_body(response, reply.status, envelope_of(reply));
    body = std::make_shared<const std::string>(envelope_of(reply));
    answers_.store(key, version, body);
  }
  send_body(response, 200, *body);
}

void Api::run_alone(Call& call, const Handler& handler, httplib::Response& response) {
  {
    std::unique_lock lock(turns_mutex_);
    // Two alone requests can both have entered before either raised the flag. The second is
    // refused here and its leave() then lowers the count the first is waiting on.
    if (alone_) refuse(503, kAloneNow);
    alone_ = true;
    // The count to wait for is 1, not 0, because this request was counted by enter() itself.
    // Waiting releases the mutex so others can leave; on timeout the flag is lowered again before
    // refusing, or the service would stay shut.
    if (!turns_changed_.wait_for(lock, kAloneWait, [&] { return in_flight_ == 1; })) {
      alone_ = false;
      refuse(503, kOthersRunning);
    }
  }
  struct Reopen {
    Api& api;
    // Runs when the handler throws too. Idle connections are closed and cached answers outdated
    // before alone_ is lowered, so the first request let in meets neither an old connection nor an
    // old answer.
    ~Reopen() {
      api.pool_.close_idle();
      api.answers_.advance();
      std::lock_guard lock(api.turns_mutex_);
      api.alone_ = false;
    }
  } reopen{*this};
  // The mutex is not held here, so newcomers get their 503 at once instead of blocking until the
  // handler ends.
  Reply reply = handler(call);
  send_body(response, reply.status, envelope_of(reply));
}

void Api::answer(Call& call, const Access& access, const Handler& handler, Reuse reuse,
                 httplib::Response& response) {
  retry_on_conflict([&] { sign_in(call, access); });
  if (reuse == Reuse::kUntilNextWrite) return serve_reusable(call, access, handler, response);
  Reply reply = run(call, access, handler);
  // Reached after run has returned, so a signed-in write is already committed. Advancing earlier
  // would let a reader file the old data under the new version.
  if (call.request().method != "GET" && reply.status < 400) advance_data_version(call.db());
  send_body(response, reply.status, envelope_of(reply));
}

httplib::Server::Handler Api::wrap(Access access, Handler handler, Reuse reuse, Turn turn) {
  return [this, access = std::move(access), handler = std::move(handler), reuse, turn](
             const httplib::Request& request, httplib::Response& response) {
    try {
      // Waiting for the database at start: the log already says so once.
      if (!ready_.load()) return send_envelope_error(response, 503, kUnavailable);
      if (!enter()) return send_envelope_error(response, 503, kAloneNow);
      // Declared before the lease so that it is destroyed after it: the connection is given back
      // before the request stops being counted, and an alone request never starts while another
      // still holds one.
      struct Leave {
        Api& api;
        ~Leave() { api.leave(); }
      } leave{*this};
      DbPool::Lease connection = pool_.connection();
      Call call(request, *connection);
      if (turn == Turn::kAlone) {
        // Signing in comes before the turn is claimed, so a caller without the right role cannot
        // hold up other requests.
        retry_on_conflict([&] { sign_in(call, access); });
        return run_alone(call, handler, response);
      }
      answer(call, access, handler, reuse, response);
    } catch (const ApiError& error) {
      send_envelope_error(response, error.status, error.message, error.code);
    } catch (const DbError& error) {
      std::cerr << "[qimo-backend] " << request.method << " " << request.path
                << " failed: " << error.what() << std::endl;
      if (error.kind() == DbError::Kind::kUnavailable) {
        send_envelope_error(response, 503, kUnavailable);
      } else if (error.kind() == DbError::Kind::kConflict) {
        send_envelope_error(response, 503, kBusy);
      } else {
        send_envelope_error(response, 500, kInternal);
      }
    } catch (const std::exception& error) {
      std::cerr << "[qimo-backend] " << request.method << " " << request.path
                << " failed: " << error.what() << std::endl;
      send_envelope_error(response, 500, kInternal);
    }
  };
}

namespace field {

namespace {
// Being noreturn lets decimal_text, boolean and code end on this call without a return value.
[[noreturn]] void bad(const char* label, const std::string& why) {
  refuse(400, std::string(label) + ": " + why);
}

// Treats an explicit null like a missing key, for all the field readers below.
const json* find(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return nullptr;
  return &*it;
}

// A decimal value sent as text or as a JSON number, as exact text.
std::string decimal_text(const json& value, const char* label) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) {
    std::string text = value.dump();  // shortest text that reads back the same
    // Very small or large numbers are written with an exponent, 0.00001 as 1e-05, and are refused
    // rather than expanded.
    if (text.find_first_of("eE") != std::string::npos) bad(label, "القيمة غير صالحة");
    return text;
  }
  bad(label, "يجب أن تكون القيمة رقماً");
}

// Gives the value as a whole number of its smallest unit: with scale 2, 12.5 becomes 1250. Going
// through text keeps binary rounding out of amounts.
std::int64_t scaled(const json& body, const char* key, const char* label, int scale,
                    bool allow_zero) {
  const json* value = find(body, key);
  if (!value) bad(label, "هذا الحقل مطلوب");
  auto result = parse_decimal(decimal_text(*value, label), {scale, false, allow_zero});
  if (!result.value) bad(label, result.error);
  return *result.value;
}
}  // namespace

std::string text(const json& body, const char* key, const char* label) {
  const json* value = find(body, key);
  // Trimming serves the blank test alone; the text is returned with its outer spaces, unlike
  // nullable_text, which returns it trimmed.
  if (!value || !value->is_string() || trimmed(value->get<std::string>()).empty()) {
    bad(label, "هذا الحقل مطلوب");
  }
  std::string result = value->get<std::string>();
  // The limit counts bytes, so 1000 Arabic letters of two bytes each already fill it.
  if (result.size() > 2000) bad(label, "النص أطول من المسموح");
  return result;
}

// The fallback covers a missing or null field; a value of another type is refused, and an empty
// string is kept as sent.
std::string text_or(const json& body, const char* key, const std::string& fallback) {
  const json* value = find(body, key);
  if (!value) return fallback;
  if (!value->is_string()) refuse(400, std::string("قيمة غير صالحة في الحقل ") + key);
  std::string result = value->get<std::string>();
  if (result.size() > 2000) refuse(400, std::string("النص أطول من المسموح في الحقل ") + key);
  return result;
}

std::optional<std::string> nullable_text(const json& body, const char* key, const char* label) {
  const json* value = find(body, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) bad(label, "يجب أن تكون القيمة نصاً");
  std::string result = trimmed(value->get<std::string>());
  if (result.size() > 2000) bad(label, "النص أطول من المسموح");
  if (result.empty()) return std::nullopt;
  return result;
}

bool boolean(const json& body, const char* key, const char* label) {
  const json* value = find(body, key);
  if (value && value->is_boolean()) return value->get<bool>();
  if (value && value->is_number_integer()) {
    auto number = value->get<std::int64_t>();
    if (number == 0 || number == 1) return number == 1;
  }
  bad(label, "يجب أن تكون القيمة true أو false");
}

std::int64_t money(const json& body, const char* key, const char* label, bool allow_zero) {
  std::int64_t piastres = scaled(body, key, label, 2, allow_zero);
  if (piastres > kMaxAmountPiastres) {
    bad(label, "المبلغ يتجاوز الحد المسموح (" + format_piastres(kMaxAmountPiastres) + " جم)");
  }
  return piastres;
}

std::int64_t quantity(const json& body, const char* key, const char* label, bool allow_zero) {
  return scaled(body, key, label, 3, allow_zero);
}

std::string code(const json& body, const char* key, const char* label,
                 std::initializer_list<const char*> allowed) {
  const json* value = find(body, key);
  if (!value || !value->is_string()) bad(label, "هذا الحقل مطلوب");
  std::string text = value->get<std::string>();
  // The match is exact, including case.
  for (const char* option : allowed) {
    if (text == option) return text;
  }
  bad(label, "القيمة \"" + text + "\" غير معروفة");
}

// An empty list passes and the items are not checked, so both are up to the caller. The result
// points into body and must not outlive it.
const json& array(const json& body, const char* key, const char* label) {
  const json* value = find(body, key);
  if (!value || !value->is_array()) bad(label, "يجب إرسال قائمة");
  return *value;
}

}  // namespace field

}  // namespace qimo
