/*
 * Applies batches of orders that clients queued while working and lets clients read the change log
 * from a cursor. A push validates its body and hands each operation to apply_operation, which
 * writes the order, its audit entry and its idempotency key in one transaction, so a rejected
 * operation leaves the others in the batch untouched. A pull returns log entries in seq order with
 * the cursor to send next time. The two endpoints share no state beyond the database.
 */
#include "sync.h"

#include "changes.h"
#include "clock.h"
#include "keys.h"
#include "orders.h"
#include "shop_clock.h"

namespace qimo {

namespace {

std::string text_member(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Unlike text_member, this keeps a member that is present but empty apart from one that is missing
// or not a string.
std::optional<std::string> optional_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// An ISO 8601 time "YYYY-MM-DDTHH:MM:SS[.fff](Z|±HH:MM)"; nullopt for anything else.
std::optional<TimePoint> parse_iso_time(const std::string& text) {
  int year, month, day, hour, minute, second, consumed = 0;
  // %n stores the characters read and does not count among the six conversions. Requiring 19 turns
  // away unpadded forms: "2024-1-5T8:00:00" yields six numbers but consumes only 16.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &second, &consumed) != 6 ||
      consumed != 19) {
    return std::nullopt;
  }
  // A second of 60 is accepted because ISO 8601 writes a leap second that way.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int64_t millis = 0;
  if (at < text.size() && text[at] == '.') {
    int digits = 0;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
      // Digits past the third are dropped, and short fractions are padded below: ".5" gives 5,
      // then 50, then 500, while ".123456" stays at 123.
      if (digits < 3) millis = millis * 10 + (text[at] - '0');
    }
    if (digits == 0) return std::nullopt;
    for (; digits < 3; ++digits) millis *= 10;
  }
  std::int64_t offset = 0;
  // An offset must be the last six characters, sign included; without one the text must end in Z
  // or z, so a time with no zone is refused.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int oh, om;
    if (text.size() != at + 6 || std::sscanf(text.c_str() + at + 1, "%2d:%2d", &oh, &om) != 2) {
      return std::nullopt;
    }
    offset = (text[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  } else if (text.size() != at + 1 || (text[at] != 'Z' && text[at] != 'z')) {
    return std::nullopt;
  }
  // The offset is subtracted to reach UTC: 12:00:00+03:00 is 43200 - 10800 = 32400 seconds into
  // the day, which is 09:00.
  std::int64_t seconds =
      days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
  return TimePoint(std::chrono::milliseconds(seconds * 1000 + millis));
}

// A queued order keeps the time it was taken at the counter when that lies
// within the last 30 days; otherwise it is dated when it arrives.
TimePoint sale_time(const json& operation, TimePoint now, bool& used_client_time) {
  // Cleared first, so each early return below reports that the arrival time was used.
  used_client_time = false;
  auto text = optional_member(operation, "clientTimestamp");
  if (!text) return now;
  auto when = parse_iso_time(*text);
  // Both limits are inclusive: a time exactly 720 hours old is kept, while one even slightly ahead
  // of the server's clock becomes now.
  if (!when || *when > now || *when < now - std::chrono::hours(24 * 30)) return now;
  used_client_time = true;
  return *when;
}

// What the operations of one push have in common. It refers to the call's user without owning it,
// so it must not outlive the call.
struct PushContext {
  std::string client_id, device_name;
  const SignedIn& user;
};

// Applies one queued operation in its own transaction, at most once per key.
json apply_operation(Db& db, const json& operation, const PushContext& context) {
  // The result starts as REJECTED, so the validation exits below only have to add a message.
  json result = {{"operationId", nullptr},
                 {"idempotencyKey", nullptr},
                 {"status", "REJECTED"},
                 {"alreadyProcessed", false}};
  if (!operation.is_object()) {
    result["message"] = "بيانات العملية غير صالحة";
    return result;
  }
  std::string operation_id = text_member(operation, "operationId");
  std::string key = text_member(operation, "idempotencyKey");
  std::string entity = text_member(operation, "entityType");
  std::string action = text_member(operation, "action");
  result["operationId"] = operation_id.empty() ? json(nullptr) : json(operation_id);
  result["idempotencyKey"] = key.empty() ? json(nullptr) : json(key);
  // An operation without a key is refused, because a resend of it could not be recognised. The
  // limit of 200 counts bytes.
  if (key.empty() || key.size() > 200) {
    result["message"] = "العملية بدون مفتاح منع تكرار صالح";
    return result;
  }

  if (entity != "orders" || action != "INSERT") {
    result["message"] = "نوع العملية غير مدعوم: " + entity + " / " + action;
    return result;
  }
  auto payload = operation.find("payload");
  if (payload == operation.end() || !payload->is_object()) {
    result["message"] = "العملية بدون بيانات الطلب";
    return result;
  }
  try {
    OrderRequest request = parse_order_request(*payload, true);
    // The key is bound to the order's content: the same order again is already
    // processed; another order under a used key is refused and stays queued.
    KeyedWrite write(key, "orders", order_content(request));
    // Opened before the key is looked up, so the lookup, the order and the remembered key belong
    // to one transaction.
    Transaction tx(db);
    // A repeat is answered with the id stored the first time. This comes before the role check, so
    // an order already taken is confirmed even if the user has since lost the role.
    if (auto earlier = write.earlier(db)) {
      result["status"] = "SYNCED";
      result["alreadyProcessed"] = true;
      result["entityId"] = earlier->empty() ? json(nullptr) : json(*earlier);
      return result;
    }
    // The push endpoint is registered for kSignedIn, so the order roles are checked here, and a
    // lack of them fails this operation rather than the whole batch.
    if (!context.user.has_any(access::kOrders.roles)) {
      result["status"] = "FORBIDDEN";
      result["message"] = "ليس لديك صلاحية لتسجيل الطلبات";
      return result;
    }
    auto now = std::chrono::system_clock::now();
    bool client_time = false;
    TimePoint sold = sale_time(operation, now, client_time);
    std::string order_id = create_order(db, request, context.user.id, "SYNC", sold);
    // The audit entry keeps the client's timestamp as it was sent, or null, so an order dated on
    // arrival can still be traced to its claimed time.
    if (!client_time) {
      record_audit(db, "ORDER_DATED_ON_ARRIVAL", "orders", order_id, context.user.id,
                   {{"clientTimestamp", operation.value("clientTimestamp", json(nullptr))},
                    {"receivedAt", iso_utc(now)}});
    }
    // Must precede the commit: if the key were stored separately afterwards, a failure in between
    // would let a resend create the order twice.
    write.remember(
        db, order_id,
        {operation_id.empty() ? std::nullopt : std::optional(operation_id), context.client_id,
         context.device_name, optional_member(operation, "clientTimestamp"), context.user.id});
    tx.commit();
    result["status"] = "SYNCED";
    result["entityId"] = order_id;
    result["orderNumber"] =
        db.scalar_text("SELECT order_number FROM orders WHERE id = ?", order_id).value_or("");
  } catch (const ApiError& error) {
    // Only an ApiError becomes a per-operation answer; other exceptions leave the function and end
    // the push, though operations committed earlier remain.
    result["status"] = "REJECTED";
    result["message"] = error.message;
  }
  return result;
}

// Cursors are positions in the change log, written "c" and the position.
std::optional<std::int64_t> parse_cursor(const json& value) {
  // Null and the empty string both mean the start of the log, whereas nullopt marks a malformed
  // cursor.
  if (value.is_null()) return 0;
  if (!value.is_string()) return std::nullopt;
  std::string text = value.get<std::string>();
  if (text.empty()) return 0;
  if (text.size() < 2 || text.size() > 20 || text[0] != 'c') return std::nullopt;
  std::int64_t position = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    position = position * 10 + (text[i] - '0');
  }
  return position;
}

std::string format_cursor(std::int64_t position) {
  return "c" + std::to_string(position);
}

}  // namespace

void register_sync(Api& api) {
  api.post("/api/v1/sync/push", access::kSignedIn, [](Call& call) {
    const json& body = call.body();
    const json& operations = field::array(body, "operations", "العمليات");
    // Checked before the loop, so an oversized batch is refused with none of its operations
    // applied.
    if (operations.size() > 1000) refuse(400, "عدد العمليات في الدفعة أكبر من المسموح");
    PushContext context{text_member(body, "clientId"), text_member(body, "deviceName"),
                        call.user()};
    json results = json::array();
    int synced = 0;
    for (const auto& operation : operations) {
      json result = apply_operation(call.db(), operation, context);
      // Repeats count as synced; FORBIDDEN and REJECTED both count as failed. Five operations with
      // one of each give 3 and 2.
      if (result["status"] == "SYNCED") ++synced;
      results.push_back(std::move(result));
    }
    return Reply{200,
                 {{"results", results},
                  {"syncedCount", synced},
                  {"failedCount", static_cast<int>(results.size()) - synced},
                  {"serverTime", now_iso()}}};
  });

  api.post("/api/v1/sync/pull", access::kSignedIn, [](Call& call) {
    const json& body = call.body();
    auto cursor_field = body.find("lastSyncCursor");
    auto cursor =
        cursor_field == body.end() ? std::optional<std::int64_t>(0) : parse_cursor(*cursor_field);
    if (!cursor) refuse(400, "مؤشر المزامنة غير صالح");
    std::int64_t limit = 100;
    if (auto it = body.find("limit"); it != body.end() && !it->is_null()) {
      if (!it->is_number_integer()) refuse(400, "الحد الأقصى للتغييرات غير صالح");
      // Out-of-range limits are adjusted rather than refused: 0 becomes 1 and 5000 becomes 1000.
      limit = std::clamp<std::int64_t>(it->get<std::int64_t>(), 1, 1000);
    }
    Db& db = call.db();
    std::int64_t head = db.scalar("SELECT COALESCE(MAX(seq), 0) FROM changes").value_or(0);
    // A cursor from another database (the data folder was replaced) starts over.
    std::int64_t from = *cursor > head ? 0 : *cursor;
    json changes = json::array();
    // Starts at from, so a pull that finds nothing new hands back the same position. With entries
    // 1 to 250 and a limit of 100, a first pull ends at c100 and hasMore is true.
    std::int64_t last = from;
    auto stmt = db.query(
        "SELECT seq, entity_type, entity_id, action, changed_at FROM changes WHERE seq > ? "
        "ORDER BY seq LIMIT ?",
        from, limit);
    while (stmt.step()) {
      last = stmt.i64(0);
      changes.push_back({{"cursor", format_cursor(last)},
                         {"entityType", stmt.text(1)},
                         {"entityId", stmt.text(2)},
                         {"action", stmt.text(3)},
                         {"changedAt", stmt.text(4)}});
    }
    return Reply{200,
                 {{"newCursor", format_cursor(last)},
                  {"changes", changes},
                  {"hasMore", last < head},
                  {"serverTime", now_iso()}}};
  });
}

}  // namespace qimo
