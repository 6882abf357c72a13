/*
 * Multiplies and adds piastres and thousandths with the limits tested before a result is narrowed
 * or stored. Products are formed in 128 bits and rounded once; a refused figure comes back as
 * nullopt or false, which the caller must check.
 */
#include "money.h"

#include "decimal.h"

namespace qimo {

std::optional<std::int64_t> line_total(std::int64_t unit_price_piastres,
                                       std::int64_t quantity_scaled) {
  if (unit_price_piastres < 0 || quantity_scaled < 0) return std::nullopt;
  if (quantity_scaled > kMaxLineQuantityScaled) return std::nullopt;
  // Both factors are below 2^63, so their product fits in 128 bits.
  __int128 exact = static_cast<__int128>(unit_price_piastres) * quantity_scaled;
  // The largest product that still rounds to the limit: 1,000,000,000,499 gives 1,000,000,000
  // piastres, while one more would round up past it.
  if (exact > static_cast<__int128>(kMaxLinePiastres) * 1000 + 499) return std::nullopt;
  return divide_round_half_up(exact, 1000);
}

std::optional<std::int64_t> scaled_product(std::int64_t a_scaled, std::int64_t b_scaled,
                                           std::int64_t limit) {
  if (a_scaled < 0 || b_scaled < 0) return std::nullopt;
  __int128 exact = static_cast<__int128>(a_scaled) * b_scaled;
  if (exact > static_cast<__int128>(limit) * 1000 + 499) return std::nullopt;
  return divide_round_half_up(exact, 1000);
}

bool OrderTotal::add(std::int64_t line_piastres) {
  if (line_piastres < 0 || line_piastres > kMaxLinePiastres) return false;
  // Compared by subtraction, so the sum is formed only once it is known to fit.
  if (total_ > kMaxOrderPiastres - line_piastres) return false;
  total_ += line_piastres;
  return true;
}

std::string line_limit_message() {
  return "إجمالي البند يتجاوز الحد المسموح (" + format_piastres(kMaxLinePiastres) +
         " جم)؛ راجع سعر الوحدة والكمية";
}

std::string order_limit_message() {
  return "إجمالي الطلب يتجاوز الحد المسموح (" + format_piastres(kMaxOrderPiastres) + " جم)";
}

// Both ends are included. The column goes into the SQL as written, so it must be a name from the
// code, never request input.
std::string within(const std::string& column, std::int64_t low, std::int64_t high) {
  return "(" + column + " BETWEEN " + std::to_string(low) + " AND " + std::to_string(high) + ")";
}

}  // namespace qimo
