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
};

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
  // The promised day (`dueDate`), as YYYY-MM-DD.
  std::optional<std::string> due_date;
};

// The optional `dueDate` of an order: YYYY-MM-DD or an ISO date-time, kept as
// its calendar day; anything else is refused with an Arabic message.
std::optional<std::string> parse_due_date(const json& body);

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
