#include "orders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <regex>
#include <set>

#include "cash_sessions.h"
#include "catalog.h"
#include "changes.h"
#include "customers.h"
#include "finance.h"
#include "json_writer.h"
#include "keys.h"
#include "money.h"
#include "production.h"
#include "recipes.h"

namespace qimo {

namespace {

const char* kPaymentLabel = "طريقة الدفع";
const char* kDepositLabel = "المبلغ المدفوع مقدماً";
const char* kDueDateLabel = "موعد التسليم";

std::optional<double> dimension(const json& item, const char* key, const char* label) {
  auto it = item.find(key);
  if (it == item.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) refuse(400, std::string(label) + ": يجب أن تكون القيمة رقماً");
  double value = it->get<double>();
  if (!std::isfinite(value) || value < 0 || value > 100000) {
    refuse(400, std::string(label) + ": قيمة غير مقبولة");
  }
  return value;
}

OrderLine parse_line(const json& item, size_t index) {
  std::string where = " (البند " + std::to_string(index + 1) + ")";
  if (!item.is_object()) refuse(400, "بيانات البند غير صالحة" + where);
  try {
    OrderLine line;
    line.product_type = field::text(item, "productType", "نوع الخدمة / المنتج");
    line.item_description = field::text(item, "itemDescription", "الوصف التفصيلي");
    line.width_cm = dimension(item, "widthCm", "العرض (سم)");
    line.height_cm = dimension(item, "heightCm", "الطول (سم)");
    line.unit_price_piastres = field::money(item, "unitPrice", "سعر الوحدة", true);
    line.quantity_scaled = field::quantity(item, "quantity", "الكمية", false);
    if (!line_total(line.unit_price_piastres, line.quantity_scaled)) {
      refuse(400, line_limit_message());
    }
    return line;
  } catch (ApiError& error) {
    error.message += where;
    throw;
  }
}

std::string next_order_number(Db& db, TimePoint created) {
  LocalDate date = local_date_of(created);
  char period[16];
  std::snprintf(period, sizeof period, "%04d-%02d", date.year, date.month);
  std::string counter = std::string("ORD-") + period;
  // One row per month, counted up inside the order's own transaction: a
  // second service taking a number at the same moment waits for the row (and
  // on a shared server runs again after a conflict), so no number is given twice.
  auto value = db.scalar(
                     "INSERT INTO counters (name, value) VALUES (?, 1) "
                     "ON CONFLICT(name) DO UPDATE SET value = counters.value + 1 RETURNING value",
                     counter)
                   .value_or(1);
  char number[48];
  std::snprintf(number, sizeof number, "%s-%04lld", counter.c_str(), static_cast<long long>(value));
  return number;
}

struct LineRoute {
  std::optional<std::string> product_id;
  std::optional<std::string> workflow_id;
  std::string kind;
  bool by_area = false;
};

// A line follows its catalogue product's workflow (named by code or id), else
// the workflow serving its product type.
LineRoute route_line(Db& db, const std::string& product_type) {
  LineRoute route{std::nullopt, std::nullopt, product_type};
  auto product = db.query(
      "SELECT p.id, p.workflow_id, w.product_type, p.default_unit FROM products p "
      "LEFT JOIN workflows w ON w.id = p.workflow_id WHERE p.code = ? OR p.id = ? LIMIT 1",
      product_type, product_type);
  if (product.step()) {
    route.product_id = product.text(0);
    route.workflow_id = product.opt_text(1);
    if (!product.is_null(2)) route.kind = product.text(2);
    route.by_area = product.text(3) == kSquareMetreUnit;
    return route;
  }
  route.workflow_id = db.scalar_text(
      "SELECT id FROM workflows WHERE product_type = ? ORDER BY created_at, rowid LIMIT 1",
      product_type);
  return route;
}

const char* kSummarySelect =
    "SELECT o.id, o.order_number, o.customer_id, c.name, c.phone, o.total_amount_piastres, "
    "o.paid_amount_piastres, o.status, o.payment_status, o.payment_method, o.created_at, "
    "o.updated_at, o.cancel_reason, "
    "(SELECT item_description FROM order_items i WHERE i.order_id = o.id ORDER BY line_no LIMIT "
    "1), "
    "CASE WHEN o.status = 'CONFIRMED' AND EXISTS (SELECT 1 FROM production_jobs j WHERE "
    "j.order_id = o.id) AND NOT EXISTS (SELECT 1 FROM production_jobs j WHERE j.order_id = o.id "
    "AND j.status <> 'CANCELLED') THEN 1 ELSE 0 END, "
    "o.due_date FROM orders o JOIN customers c ON c.id = o.customer_id";

// Those who take, collect or account for orders read them whole; everyone
// else (the workshop) reads only what the production board shows: no
// customer, phone, price or payment.
OrderView view_for(const SignedIn& user) {
  bool whole = user.has_any(access::kOrders.roles) || user.has_any(access::kCustomers.roles) ||
               user.has_any(access::kReports.roles);
  return whole ? OrderView::kWhole : OrderView::kWorkshop;
}

// One order as listed; written directly, the list may hold thousands.
void write_summary(JsonWriter& out, const Stmt& stmt, OrderView view) {
  std::int64_t total = stmt.i64(5), paid = stmt.i64(6);
  std::string status = stmt.text(7);
  // Figures stored outside the limits must not overflow here either.
  std::int64_t remaining =
      status == "CANCELLED" || paid >= total
          ? 0
          : static_cast<std::int64_t>(std::min<__int128>(static_cast<__int128>(total) - paid,
                                                         std::numeric_limits<std::int64_t>::max()));
  auto text_or_null = [&](const char* name, int col) {
    out.key(name);
    if (stmt.is_null(col)) {
      out.null();
    } else {
      out.value(stmt.text(col));
    }
  };
  out.begin_object();
  out.key("id").value(stmt.text(0));
  out.key("order_number").value(stmt.text(1));
  if (view == OrderView::kWhole) {
    out.key("customer_id").value(stmt.text(2));
    out.key("customer_name").value(stmt.text(3));
    out.key("customer_phone").value(stmt.text(4));
    out.key("total_amount_piastres").value(total);
    out.key("paid_amount_piastres").value(paid);
    out.key("remaining_amount_piastres").value(remaining);
  }
  out.key("status").value(status);
  if (view == OrderView::kWhole) {
    out.key("payment_status").value(stmt.text(8));
    out.key("payment_method").value(stmt.text(9));
  }
  out.key("created_at").value(stmt.text(10));
  out.key("updated_at").value(stmt.text(11));
  text_or_null("cancel_reason", 12);
  // The dashboard's latest-orders table shows the first line's description.
  text_or_null("itemDescription", 13);
  // Every job of the order was cancelled: it waits for one to be started over.
  out.key("awaiting_restart").value(stmt.i64(14) == 1);
  text_or_null("dueDate", 15);
  out.end_object();
}

// A parsed line's total; parse_line has refused lines over the limit.
std::int64_t priced(const OrderLine& line) {
  auto total = line_total(line);
  if (!total) refuse(400, line_limit_message());
  return *total;
}

const char* const kSpentMaterialsRefusal =
    "لا يمكن حذف طلب بدأ تشغيله أو صُرفت خاماته أو سُجل عليها هالك؛ يمكن إلغاؤه فقط ليبقى أثر "
    "الخامات في المخزون والتكاليف";

// Material the order really spent: a job with a finished step (the material
// went through the floor), waste or extra use recorded, or a scrapped
// remainder. Deleting such an order would either give the material back to
// stock or drop its cost from the month, so it can only be cancelled.
bool materials_spent(Db& db, const std::string& order_id) {
  return db
      .scalar(
          "SELECT 1 FROM production_job_steps s JOIN production_jobs j ON j.id = s.job_id "
          "WHERE j.order_id = ? AND s.status = 'COMPLETED' "
          "UNION ALL SELECT 1 FROM stock_movements WHERE order_id = ? AND "
          "(reason IS NOT NULL OR kind = 'SCRAPPED') LIMIT 1",
          order_id, order_id)
      .has_value();
}

std::string require_order(Db& db, const std::string& id) {
  if (!db.scalar("SELECT 1 FROM orders WHERE id = ?", id)) refuse(404, "الطلب غير موجود");
  return id;
}

// Who may cancel an order that money was collected on (the web client offers it by the same table).
const std::set<std::string> kCancelPaidRoles = {"ADMIN", "MANAGER"};

bool optional_flag(const json& body, const char* key, const char* label, bool fallback) {
  return body.contains(key) ? field::boolean(body, key, label) : fallback;
}

}  // namespace

OrderRequest parse_order_request(const json& body, bool allow_new_customer) {
  OrderRequest request;
  auto customer_id = body.find("customerId");
  if (customer_id != body.end() && customer_id->is_string() &&
      !customer_id->get<std::string>().empty()) {
    request.customer_id = customer_id->get<std::string>();
  } else if (customer_id != body.end() && !customer_id->is_null() && !customer_id->is_string()) {
    refuse(400, "العميل: قيمة غير صالحة");
  }
  if (request.customer_id.empty()) {
    auto customer = body.find("customer");
    if (allow_new_customer && customer != body.end() && customer->is_object()) {
      request.new_customer =
          NewCustomer{field::text(*customer, "name", "اسم العميل"),
                      field::text(*customer, "phone", "رقم الهاتف"), key_field(*customer)};
    } else {
      refuse(400, "يرجى اختيار عميل أو إدخال بيانات عميل جديد");
    }
  }
  request.payment_method =
      field::code(body, "paymentMethod", kPaymentLabel,
                  {"CASH", "VODAFONE_CASH", "INSTAPAY", "BANK_TRANSFER", "DEFERRED"});
  const json& items = field::array(body, "items", "عناصر الطلبية");
  if (items.empty()) refuse(400, "يجب أن يحتوي الطلب على عنصر واحد على الأقل");
  if (items.size() > 500) refuse(400, "عدد عناصر الطلب أكبر من المسموح");
  OrderTotal total;
  for (size_t i = 0; i < items.size(); ++i) {
    request.items.push_back(parse_line(items[i], i));
    if (!total.add(priced(request.items.back()))) refuse(400, order_limit_message());
  }
  auto paid = body.find("paidAmount");
  bool blank = paid != body.end() && paid->is_string() &&
               paid->get<std::string>().find_first_not_of(" \t") == std::string::npos;
  if (paid != body.end() && !paid->is_null() && !blank) {
    request.paid_amount = field::money(body, "paidAmount", kDepositLabel, true);
  }
  auto due = body.find("dueDate");
  if (due != body.end() && !due->is_null() &&
      !(due->is_string() && due->get<std::string>().empty())) {
    if (!due->is_string() || !is_due_date(due->get<std::string>())) {
      refuse(400, std::string(kDueDateLabel) +
                      ": تاريخ غير صالح (المطلوب سنة-شهر-يوم، ويجوز معه الوقت)");
    }
    request.due_date = due->get<std::string>();
  }
  return request;
}

bool is_due_date(const std::string& text) {
  static const std::regex pattern(
      R"((\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,9})?)?(?:Z|[+-]\d{2}:\d{2})?)?)");
  std::smatch parts;
  if (text.size() > 40 || !std::regex_match(text, parts, pattern)) return false;
  int year = std::stoi(parts[1]), month = std::stoi(parts[2]), day = std::stoi(parts[3]);
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 2000 || year > 2200 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
  if (parts[4].matched && (std::stoi(parts[4]) > 23 || std::stoi(parts[5]) > 59)) return false;
  if (parts[6].matched && std::stoi(parts[6]) > 59) return false;
  return true;
}

std::string payment_status_of(std::int64_t total, std::int64_t paid) {
  if (paid >= total) return "FULLY_PAID";
  return paid > 0 ? "PARTIALLY_PAID" : "UNPAID";
}

json order_content(const OrderRequest& request) {
  json lines = json::array();
  for (const auto& line : request.items) {
    lines.push_back({{"productType", line.product_type},
                     {"itemDescription", line.item_description},
                     {"widthCm", line.width_cm ? json(*line.width_cm) : json(nullptr)},
                     {"heightCm", line.height_cm ? json(*line.height_cm) : json(nullptr)},
                     {"unitPrice", line.unit_price_piastres},
                     {"quantity", line.quantity_scaled}});
  }
  json content = {{"paymentMethod", request.payment_method}, {"items", std::move(lines)}};
  // Only when given, so the keys of orders sent without a deposit keep their content.
  if (request.paid_amount) content["paidAmount"] = *request.paid_amount;
  if (request.due_date) content["dueDate"] = *request.due_date;
  if (request.new_customer) {
    content["customer"] = {{"name", request.new_customer->name},
                           {"phone", request.new_customer->phone}};
  } else {
    content["customerId"] = request.customer_id;
  }
  return content;
}

namespace {

// A queued order's typed-in customer: the one its form registered under the
// same key, else the same person registered before, else a new customer.
std::string customer_of_queued_order(Db& db, const NewCustomer& customer,
                                     const std::string& user_id, const std::string& created_at) {
  KeyedWrite write(customer.key, "customers", customer_content(customer.name, customer.phone, ""));
  auto earlier = write.earlier(db);
  if (earlier && db.scalar("SELECT 1 FROM customers WHERE id = ?", *earlier)) return *earlier;
  std::string id =
      db.scalar_text(
            "SELECT id FROM customers WHERE name = ? AND phone = ? ORDER BY created_at "
            "LIMIT 1",
            customer.name, customer.phone)
          .value_or("");
  if (id.empty()) id = insert_customer(db, customer.name, customer.phone, "", created_at);
  if (!earlier) write.remember(db, id, user_id);
  return id;
}

// A priced line whose total rounds to nothing would be handed over for free
// and the order would show as fully paid.
void refuse_vanishing_lines(const std::vector<OrderLine>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const OrderLine& line = lines[i];
    if (line.unit_price_piastres > 0 && priced(line) == 0) {
      refuse(400, "البند " + std::to_string(i + 1) +
                      ": إجمالي البند أقل من قرش واحد؛ راجع الكمية أو سعر الوحدة");
    }
  }
}

// The line's recipe, if its product has one, consumed for the order.
void consume_line(Db& db, const std::string& order_id, const std::string& item_id,
                  const LineRoute& route, const OrderLine& line, int line_no,
                  const std::string& user_id, const std::string& at) {
  if (!route.product_id) return;
  auto job_id = db.scalar_text("SELECT id FROM production_jobs WHERE order_item_id = ?", item_id);
  consume_recipe(db,
                 {order_id, item_id, job_id, *route.product_id, line.width_cm, line.height_cm,
                  line.quantity_scaled, line_no},
                 user_id, at);
}

}  // namespace

const char* const kSquareMetreUnit = "متر مربع";

std::int64_t area_thousandths(const OrderLine& line) {
  if (!line.width_cm || !line.height_cm) return 0;
  // cm × cm ÷ 10,000 is m²; in thousandths that is cm × cm ÷ 10.
  return static_cast<std::int64_t>(std::floor(*line.width_cm * *line.height_cm / 10.0 + 0.5));
}

namespace {

// A size in thousandths of a centimetre, the finest the form sends.
__int128 milli_cm(const std::optional<double>& cm) {
  return cm ? static_cast<__int128>(std::llround(*cm * 1000.0)) : 0;
}

}  // namespace

bool has_area(const OrderLine& line) {
  return milli_cm(line.width_cm) > 0 && milli_cm(line.height_cm) > 0;
}

std::optional<std::int64_t> line_total(const OrderLine& line) {
  if (!line.priced_by_area) return line_total(line.unit_price_piastres, line.quantity_scaled);
  if (line.unit_price_piastres < 0 || line.quantity_scaled < 0 ||
      line.quantity_scaled > kMaxLineQuantityScaled ||
      line.unit_price_piastres > kMaxAmountPiastres) {
    return std::nullopt;
  }
  // price × pieces × width × height in one exact product, rounded once: a
  // piece's area is never rounded on its own (1,000 stickers of 5 × 5 cm are
  // 2.5 m², not 1,000 × 0.003). Piastres × thousandths of a piece ×
  // thousandths of a cm² over 10^13 is piastres; at most 10^36, inside 128 bits.
  constexpr __int128 kScale = 10'000'000'000'000;  // 1000 (pieces) × 10^6 (cm²) × 10^4 (m²)
  __int128 amount = static_cast<__int128>(line.unit_price_piastres) * line.quantity_scaled *
                    milli_cm(line.width_cm) * milli_cm(line.height_cm);
  __int128 total = (amount + kScale / 2) / kScale;
  if (total > kMaxLinePiastres) return std::nullopt;
  return static_cast<std::int64_t>(total);
}

std::string create_order(Db& db, const OrderRequest& request, const std::string& user_id,
                         const std::string& source, TimePoint created) {
  std::string created_at = iso_utc(created);
  std::string customer_id = request.customer_id;
  if (request.new_customer) {
    customer_id = customer_of_queued_order(db, *request.new_customer, user_id, created_at);
  } else if (!db.scalar("SELECT 1 FROM customers WHERE id = ?", customer_id)) {
    refuse(404, "العميل المختار غير موجود");
  }

  // Each line is rounded once and the total is their sum, so every report
  // that adds lines or orders reads the same figure.
  std::vector<LineRoute> routes;
  std::vector<OrderLine> lines = request.items;
  OrderTotal sum;
  for (size_t i = 0; i < lines.size(); ++i) {
    routes.push_back(route_line(db, lines[i].product_type));
    lines[i].priced_by_area = routes.back().by_area;
    if (lines[i].priced_by_area && !has_area(lines[i])) {
      refuse(400, "العرض والطول مطلوبان للمنتجات المسعّرة بالمتر المربع (البند " +
                      std::to_string(i + 1) + ")");
    }
    if (!sum.add(priced(lines[i]))) refuse(400, order_limit_message());
  }
  refuse_vanishing_lines(lines);
  std::int64_t total = sum.piastres();
  bool deferred = request.payment_method == "DEFERRED";
  std::int64_t paid = deferred ? 0 : total;
  if (request.paid_amount) {
    paid = *request.paid_amount;
    if (paid > total) {
      refuse(400, std::string(kDepositLabel) + " (" + egp(paid) + ") أكبر من إجمالي الطلب (" +
                      egp(total) + ")");
    }
    // The deposit enters the treasury under the order's method; "deferred" names none.
    if (deferred && paid > 0) {
      refuse(400, "اختر طريقة الدفع التي دُفع بها المبلغ المقدم؛ الآجل لا يقبل مبلغاً مدفوعاً");
    }
  }
  std::string payment_status = payment_status_of(total, paid);

  std::string id = new_id();
  db.run(
      "INSERT INTO orders (id, order_number, customer_id, payment_method, status, payment_status, "
      "total_amount_piastres, paid_amount_piastres, source, created_by, created_at, updated_at, "
      "due_date) VALUES (?, ?, ?, ?, 'CONFIRMED', ?, ?, ?, ?, ?, ?, ?, ?)",
      id, next_order_number(db, created), customer_id, request.payment_method, payment_status,
      total, paid, source, user_id, created_at, created_at, request.due_date);

  bool in_production = false;
  int line_no = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const OrderLine& line = lines[i];
    const LineRoute& route = routes[i];
    std::string item_id = new_id();
    db.run(
        "INSERT INTO order_items (id, order_id, line_no, product_type, product_id, kind, "
        "item_description, width_cm, height_cm, unit_price_piastres, quantity_scaled, "
        "line_total_piastres, priced_by_area) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        item_id, id, ++line_no, line.product_type, route.product_id, route.kind,
        line.item_description, line.width_cm, line.height_cm, line.unit_price_piastres,
        line.quantity_scaled, priced(line), line.priced_by_area ? 1 : 0);
    if (route.workflow_id && start_job(db, id, item_id, *route.workflow_id, created_at)) {
      in_production = true;
    }
    consume_line(db, id, item_id, route, line, line_no, user_id, created_at);
  }
  // Nothing to produce: the order is ready to hand over at once.
  db.run("UPDATE orders SET status = ? WHERE id = ?", in_production ? "IN_PRODUCTION" : "READY",
         id);
  if (paid > 0) {
    // A queued sale's money went into the drawer of the shift open when it was
    // made; a sale at the counter now, into the drawer of the shift open now.
    if (source == "SYNC") {
      std::string payment_id =
          record_order_payment(db, id, paid, request.payment_method, created_at, user_id);
      place_queued_payment(db, payment_id, user_id, created_at);
    } else {
      record_order_payment(
          db, id, paid, request.payment_method, created_at, user_id,
          drawer_shift(db, user_id, request.payment_method, std::nullopt, WhenUnsure::kNoShift));
    }
  }
  record_change(db, "orders", id, "INSERT");
  return id;
}

namespace {

// A stored line's area in thousandths of a square metre (null for a line not
// priced by area), from the columns width 6, height 7 and the flag 14.
json area_of(const Stmt& stmt) {
  if (stmt.i64(14) != 1) return nullptr;
  OrderLine line{};
  if (!stmt.is_null(6)) line.width_cm = stmt.real(6);
  if (!stmt.is_null(7)) line.height_cm = stmt.real(7);
  return area_thousandths(line);
}

}  // namespace

json order_detail_json(Db& db, const std::string& id, OrderView view) {
  json order;
  {
    auto stmt = db.query(std::string(kSummarySelect) + " WHERE o.id = ?", id);
    if (!stmt.step()) return nullptr;
    JsonWriter out;
    write_summary(out, stmt, view);
    order = json::parse(out.take());
  }
  json items = json::array();
  auto stmt = db.query(
      "SELECT i.id, i.line_no, i.product_type, i.product_id, i.kind, i.item_description, "
      "i.width_cm, i.height_cm, i.unit_price_piastres, i.quantity_scaled, i.line_total_piastres, "
      "j.id, j.status, p.name, i.priced_by_area FROM order_items i "
      "LEFT JOIN production_jobs j ON j.order_item_id = i.id "
      "LEFT JOIN products p ON p.id = i.product_id WHERE i.order_id = ? ORDER BY i.line_no",
      id);
  while (stmt.step()) {
    auto real = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.real(col)); };
    auto text = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.text(col)); };
    json item = {{"id", stmt.text(0)},
                 {"line_no", stmt.i64(1)},
                 {"product_type", stmt.text(2)},
                 {"product_id", text(3)},
                 {"kind", stmt.text(4)},
                 {"item_description", stmt.text(5)},
                 {"width_cm", real(6)},
                 {"height_cm", real(7)},
                 {"quantity_scaled", stmt.i64(9)},
                 {"production_job_id", text(11)},
                 {"production_status", text(12)},
                 {"product_name", text(13)},
                 {"priced_by_area", stmt.i64(14) == 1},
                 {"area_scaled", area_of(stmt)}};
    if (view == OrderView::kWhole) {
      item["unit_price_piastres"] = stmt.i64(8);
      item["line_total_piastres"] = stmt.i64(10);
    }
    items.push_back(std::move(item));
  }
  order["items"] = std::move(items);
  // The receipt names who took the order.
  auto cashier = db.query(
      "SELECT COALESCE(NULLIF(u.full_name, ''), u.username) FROM orders o "
      "JOIN users u ON u.id = o.created_by WHERE o.id = ?",
      id);
  order["cashier_name"] = cashier.step() ? json(cashier.text(0)) : json(nullptr);
  // What a cancel would pay back, and how.
  if (view == OrderView::kWhole) {
    json collected = json::array();
    for (const auto& [method, piastres] : collected_by_method(db, id)) {
      collected.push_back({{"method", method}, {"amount_piastres", piastres}});
    }
    order["collected_by_method"] = std::move(collected);
  }
  return order;
}

void register_orders(Api& api) {
  // Read by the dashboard, the production board and the reports as well; the
  // workshop's roles get the board's view (the reused answer is kept per set
  // of roles).
  api.get(
      "/api/v1/orders", access::kSignedIn,
      [](Call& call) {
        OrderView view = view_for(call.user());
        JsonWriter out;
        out.begin_object().key("items").begin_array();
        std::int64_t total = 0;
        auto stmt = call.db().query(std::string(kSummarySelect) +
                                    " ORDER BY o.created_at DESC, o.order_number DESC");
        while (stmt.step()) {
          write_summary(out, stmt, view);
          ++total;
        }
        out.end_array().key("total").value(total).end_object();
        return Reply::written(200, out.take());
      },
      Reuse::kUntilNextWrite);

  api.get(R"(/api/v1/orders/([^/]+))", access::kSignedIn, [](Call& call) {
    json order = order_detail_json(call.db(), call.param(1), view_for(call.user()));
    if (order.is_null()) refuse(404, "الطلب غير موجود");
    return Reply{200, order};
  });

  // An `idempotencyKey` makes a repeated request (an answer lost on the way
  // back) answer the order it created, and lets a queued copy of the same
  // order carrying that key be recognised as already processed.
  api.post("/api/v1/orders", access::kOrders, [](Call& call) {
    OrderRequest request = parse_order_request(call.body(), false);
    Db& db = call.db();
    KeyedWrite write(key_field(call.body()), "orders", order_content(request));
    Transaction tx(db);
    if (auto earlier = write.earlier(db)) {
      json order = order_detail_json(db, *earlier);
      if (order.is_null()) refuse(409, "تم تسجيل هذا الطلب من قبل");
      return Reply{200, order};
    }
    std::string id =
        create_order(db, request, call.user().id, "WEB", std::chrono::system_clock::now());
    write.remember(db, id, call.user().id);
    tx.commit();
    return Reply{201, order_detail_json(db, id)};
  });

  api.post(R"(/api/v1/orders/([^/]+)/cancel)", access::kOrders, [](Call& call) {
    Db& db = call.db();
    std::string id = require_order(db, call.param(1));
    std::string reason = field::text(call.body(), "reason", "سبب الإلغاء");
    // What was taken for the order goes back to stock, or stays a loss as scrap.
    bool return_materials =
        optional_flag(call.body(), "returnMaterialsToInventory", "مصير الخامات", true);
    // What was paid goes back to the customer, or the shop keeps it (a forfeited deposit).
    bool keep_paid = optional_flag(call.body(), "keepPaid", "مصير المبلغ المدفوع", false);
    auto status = db.scalar_text("SELECT status FROM orders WHERE id = ?", id).value_or("");
    if (status == "CANCELLED") refuse(409, "هذا الطلب ملغي بالفعل");
    if (status == "DELIVERED") refuse(409, "لا يمكن إلغاء طلب تم تسليمه");
    Transaction tx(db);
    std::vector<MethodAmount> held = collected_by_method(db, id);
    // Money goes back out of the drawer or stays as revenue: a lead's decision.
    if (total_of(held) > 0 && !call.user().has_any(kCancelPaidRoles)) {
      refuse(403, "إلغاء طلب عليه مبالغ محصلة من صلاحية المدير فقط");
    }
    std::string now = now_iso();
    if (keep_paid) {
      db.run(
          "UPDATE orders SET status = 'CANCELLED', cancel_reason = ?, cancelled_at = ?, "
          "updated_at = ? WHERE id = ?",
          reason, now, now, id);
    } else {
      db.run(
          "UPDATE orders SET status = 'CANCELLED', cancel_reason = ?, cancelled_at = ?, "
          "updated_at = ?, paid_amount_piastres = 0, payment_status = 'UNPAID' WHERE id = ?",
          reason, now, now, id);
    }
    cancel_jobs_of_order(db, id, "إلغاء الطلب: " + reason, now);
    settle_order_materials(db, id, return_materials, call.user().id, now);
    // Refunded, the money goes back once as negative payments (each method
    // through its drawer) and the order holds nothing paid; kept, it stays paid
    // and counts as the month's revenue.
    if (!keep_paid) refund_order(db, id, now, call.user().id, named_drawer(call.body()));
    record_change(db, "orders", id, "UPDATE");
    record_audit(db, "ORDER_CANCELLED", "orders", id, call.user().id,
                 {{"reason", reason},
                  {"returnMaterialsToInventory", return_materials},
                  {keep_paid ? "keptPiastres" : "refundedPiastres", total_of(held)},
                  {"paymentMethods", by_method_json(held)}});
    tx.commit();
    return Reply{200, order_detail_json(db, id)};
  });

  api.del(R"(/api/v1/orders/([^/]+))", access::kOrderDelete, [](Call& call) {
    Db& db = call.db();
    std::string id = require_order(db, call.param(1));
    json before = order_detail_json(db, id);
    // Money taken or goods handed over are part of the shop's records: such an
    // order is cancelled (its money refunded), never erased.
    bool collected = db.scalar(
                           "SELECT 1 FROM payments WHERE order_id = ? AND amount_piastres > 0 "
                           "LIMIT 1",
                           id)
                         .has_value();
    if (collected || before["status"] == "DELIVERED") {
      refuse(409, "لا يمكن حذف طلب عليه مبالغ محصلة أو تم تسليمه؛ ألغِ الطلب ليتم رد المبلغ");
    }
    if (materials_spent(db, id)) refuse(409, kSpentMaterialsRefusal);
    Transaction tx(db);
    // As if it never was: its movements go, and no other month's figures move.
    remove_order_movements(db, id);
    remove_order_payments(db, id);
    db.run("DELETE FROM orders WHERE id = ?", id);
    record_change(db, "orders", id, "DELETE");
    record_audit(db, "ORDER_DELETED", "orders", id, call.user().id, before);
    tx.commit();
    return Reply{
        200,
        {{"id", id},
         {"message", "تم حذف الطلب " + before["order_number"].get<std::string>() + " نهائيًا"}}};
  });
}

}  // namespace qimo
