// Orders: pricing, numbering, payment, the list and detail, cancel and delete.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api.h"
#include "clock.h"

namespace qimo {

struct OrderLine {
  std::string product_type;
  std::string item_description;
  std::optional<double> width_cm;
  std::optional<double> height_cm;
  std::int64_t unit_price_piastres;
  std::int64_t quantity_scaled;
  // Sold by the square metre (its catalogue product's unit): the total is
  // area × pieces × unit price. Decided by the service from the product.
  bool priced_by_area = false;
};

// Name of the catalogue unit whose products are priced by area.
extern const char* const kSquareMetreUnit;

// A line's area in thousandths of a square metre (width × height ÷ 10,000,
// rounded half up); 0 when a size is missing.
std::int64_t area_thousandths(const OrderLine& line);

// Both sizes given and above nothing (to the thousandth of a centimetre).
bool has_area(const OrderLine& line);

// What one line comes to in piastres, rounded once, half up: unit price ×
// quantity, or unit price × width × height × pieces for a line priced by area.
std::optional<std::int64_t> line_total(const OrderLine& line);

// A promised date as the client sends it: YYYY-MM-DD, or an ISO date and time
// (YYYY-MM-DDTHH:MM[:SS[.fff]] with an optional Z or ±HH:MM).
bool is_due_date(const std::string& text);

struct NewCustomer {
  std::string name;
  std::string phone;
  std::optional<std::string> key;  // the key of the form's own registration, if it made one
};

struct OrderRequest {
  std::string customer_id;                  // empty when new_customer is given
  std::optional<NewCustomer> new_customer;  // a queued order's typed-in customer
  std::string payment_method;
  std::vector<OrderLine> items;
  // The deposit taken at the counter (`paidAmount`); absent, the payment
  // method decides: nothing for a deferred order, else the whole total.
  std::optional<std::int64_t> paid_amount;
  // "موعد التسليم" (`dueDate`), as sent; absent when none was promised.
  std::optional<std::string> due_date;
};

// FULLY_PAID, PARTIALLY_PAID or UNPAID for what was paid of a total.
std::string payment_status_of(std::int64_t total, std::int64_t paid);

// Reads and checks an order create request. A queued order may name its
// customer by a `customer` object instead of `customerId`.
OrderRequest parse_order_request(const json& body, bool allow_new_customer);

// What an order's idempotency key is bound to: the same order sent directly
// or pushed from the outbox gives the same content.
json order_content(const OrderRequest& request);

// Prices and stores the order with its lines, payment and production jobs,
// inside the caller's transaction. Each line total is rounded once to
// piastres and the order total is their sum. Answers the new order's id.
std::string create_order(Db& db, const OrderRequest& request, const std::string& user_id,
                         const std::string& source, TimePoint created);

// An order whole, or as the workshop sees it: number, status, dates and lines
// with sizes and quantities, without customer, prices or payments.
enum class OrderView { kWhole, kWorkshop };

json order_detail_json(Db& db, const std::string& id, OrderView view = OrderView::kWhole);

void register_orders(Api& api);

}  // namespace qimo
