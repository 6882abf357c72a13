// Checked money and quantity arithmetic. Every figure that an order stores or
// a report adds up stays inside these limits, so no product or sum can wrap
// around: a line above the line limit or an order above the order limit is
// refused, never stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qimo {

// 10,000,000.00 pounds for one line and 100,000,000.00 for one order.
inline constexpr std::int64_t kMaxLinePiastres = 1'000'000'000;
inline constexpr std::int64_t kMaxOrderPiastres = 10'000'000'000;
// 10,000,000 units on one line (in thousandths).
inline constexpr std::int64_t kMaxLineQuantityScaled = 10'000'000'000;
// Any single amount typed anywhere (a price, a deposit, an expense) is at most an order's worth.
inline constexpr std::int64_t kMaxAmountPiastres = kMaxOrderPiastres;

// unit price × quantity (thousandths of a unit), rounded half up to piastres
// once; nothing when a factor is negative, the quantity is over its limit or
// the result is above the line limit. Lines
// priced by area pass the area times the pieces as the quantity (see
// scaled_product).
std::optional<std::int64_t> line_total(std::int64_t unit_price_piastres,
                                       std::int64_t quantity_scaled);

// a × b of two thousandths-scaled figures, in thousandths, rounded half up;
// nothing when negative inputs are given or the result passes limit.
std::optional<std::int64_t> scaled_product(std::int64_t a_scaled, std::int64_t b_scaled,
                                           std::int64_t limit);

// A running order total: each line added is checked against the line limit,
// the sum against the order limit.
class OrderTotal {
 public:
  // False (and the total unchanged) when the line or the new total is over its limit.
  bool add(std::int64_t line_piastres);
  std::int64_t piastres() const { return total_; }

 private:
  std::int64_t total_ = 0;
};

// The Arabic refusals shown for figures over the limits.
std::string line_limit_message();
std::string order_limit_message();

// SQL condition that keeps a stored figure inside [low, high]: reports add up
// only rows within the limits, so a figure stored by an older version outside
// them cannot overflow a sum.
std::string within(const std::string& column, std::int64_t low, std::int64_t high);

}  // namespace qimo
