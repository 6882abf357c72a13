#include "audit_log.h"

#include <array>
#include <string_view>
#include <vector>

#include "query_params.h"

namespace qimo {

namespace {

constexpr std::int64_t kDefaultPage = 50;
constexpr std::int64_t kLargestPage = 200;

// The money an event is about, under the first of these keys its details
// hold: a payment or refund, a deposit kept, what was still owed at a
// hand-over, a shift's difference or opening cash, a deleted order's total.
constexpr std::array<std::string_view, 7> kAmountKeys = {
    "amountPiastres",     "refundedPiastres",    "keptPiastres",         "remainingPiastres",
    "differencePiastres", "openingCashPiastres", "total_amount_piastres"};

json amount_of(const json& details) {
  for (std::string_view key : kAmountKeys) {
    auto found = details.find(key);
    if (found != details.end() && found->is_number_integer()) return *found;
  }
  return nullptr;
}

// A deleted order is gone from the orders table; its event keeps its number.
json order_number_of(const std::optional<std::string>& joined, const json& details) {
  if (joined) return *joined;
  for (const char* key : {"order_number", "orderNumber"}) {
    auto found = details.find(key);
    if (found != details.end() && found->is_string()) return *found;
  }
  return nullptr;
}

// The filters of a request, as SQL conditions with one bound text each
// (stored values only ever meet placeholders).
struct Filters {
  std::string where = " WHERE 1 = 1";
  std::vector<std::string> values;

  void add(const char* condition, std::string value) {
    where += condition;
    values.push_back(std::move(value));
  }
};

std::string checked_text(Call& call, const char* name, const char* label) {
  std::string text = call.query(name).value_or("");
  if (text.size() > 100) refuse(400, std::string(label) + " غير صالح");
  return text;
}

Filters filters_of(Call& call) {
  Filters filters;
  std::string kind = checked_text(call, "kind", "نوع الحدث");
  if (!kind.empty()) filters.add(" AND a.kind = ?", kind);
  std::string user = checked_text(call, "userId", "المستخدم");
  if (!user.empty()) filters.add(" AND a.user_id = ?", user);
  DayRange days = day_range_query(call);
  if (!days.start.empty()) filters.add(" AND a.created_at >= ?", days.start);
  if (!days.end.empty()) filters.add(" AND a.created_at < ?", days.end);
  return filters;
}

// The page after an event: the events older than it. Ids only grow, so events
// written while a reader pages on land before its first page, never within.
std::optional<std::int64_t> cursor_of(Call& call) {
  auto text = call.query("cursor");
  if (!text || text->empty()) return std::nullopt;
  bool digits = text->size() <= 18 && text->find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoll(*text) < 1) refuse(400, "مؤشر الصفحة غير صالح");
  return std::stoll(*text);
}

Stmt bound(Db& db, const std::string& sql, const Filters& filters) {
  Stmt stmt = db.query(sql);
  int index = 1;
  for (const auto& value : filters.values) stmt.bind(index++, value);
  return stmt;
}

const char* kPage =
    "SELECT a.id, a.kind, a.created_at, a.user_id, u.full_name, a.entity_type, a.entity_id, "
    "COALESCE(o.order_number, jo.order_number), a.details FROM audit_events a "
    "LEFT JOIN users u ON u.id = a.user_id "
    "LEFT JOIN orders o ON a.entity_type = 'orders' AND o.id = a.entity_id "
    "LEFT JOIN production_jobs j ON a.entity_type = 'production_jobs' AND j.id = a.entity_id "
    "LEFT JOIN orders jo ON jo.id = j.order_id";

json event_json(const Stmt& row) {
  json details = json::parse(row.text(8), nullptr, false);
  if (!details.is_object()) details = json::object();
  auto user_id = row.opt_text(3);
  auto user_name = row.opt_text(4);
  return {{"id", row.i64(0)},
          {"kind", row.text(1)},
          {"createdAt", row.text(2)},
          {"userId", user_id ? json(*user_id) : json(nullptr)},
          {"userName", user_name ? json(*user_name) : json(nullptr)},
          {"entityType", row.text(5)},
          {"entityId", row.text(6)},
          {"orderNumber", order_number_of(row.opt_text(7), details)},
          {"amountPiastres", amount_of(details)},
          {"details", std::move(details)}};
}

// Everyone who may appear in the log, for the filter by user.
json users_json(Db& db) {
  json users = json::array();
  auto stmt = db.query("SELECT id, full_name FROM users ORDER BY full_name, username");
  while (stmt.step()) users.push_back({{"id", stmt.text(0)}, {"name", stmt.text(1)}});
  return users;
}

Reply list_events(Call& call) {
  Db& db = call.db();
  std::int64_t limit = limit_query(call, kDefaultPage, kLargestPage);
  auto cursor = cursor_of(call);
  Filters filters = filters_of(call);

  std::int64_t total = 0;
  {
    Stmt count = bound(db, "SELECT COUNT(*) FROM audit_events a" + filters.where, filters);
    if (count.step()) total = count.i64(0);
  }
  std::string sql =
      kPage + filters.where + (cursor ? " AND a.id < ?" : "") + " ORDER BY a.id DESC LIMIT ?";
  Stmt page = bound(db, sql, filters);
  int next = static_cast<int>(filters.values.size()) + 1;
  if (cursor) page.bind(next++, *cursor);
  // One more than asked tells whether another page follows.
  page.bind(next, limit + 1);
  json items = json::array();
  std::int64_t last = 0;
  bool more = false;
  while (page.step()) {
    if (static_cast<std::int64_t>(items.size()) == limit) {
      more = true;
      break;
    }
    last = page.i64(0);
    items.push_back(event_json(page));
  }
  return Reply{200,
               {{"items", std::move(items)},
                {"nextCursor", more ? json(std::to_string(last)) : json(nullptr)},
                {"total", total},
                {"users", users_json(db)}}};
}

}  // namespace

void register_audit_log(Api& api) {
  api.get("/api/v1/audit-events", access::kAudit, list_events);
}

}  // namespace qimo
