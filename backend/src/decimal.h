// Exact decimal texts to scaled integers: pounds to piastres (scale 2) and
// units to thousandths (scale 3). Accepts Western and Arabic-Indic digits and
// the Arabic decimal separator; refuses grouping commas, signs where they make
// no sense, exponents and more decimals than the scale holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qimo {

struct DecimalRules {
  int scale;  // digits after the point held by the integer
  bool allow_negative = false;
  bool allow_zero = true;
};

struct DecimalResult {
  std::optional<std::int64_t> value;
  std::string error;  // Arabic reason when value is empty
};

DecimalResult parse_decimal(std::string_view text, const DecimalRules& rules);

// Pounds with two decimals, Western digits, no grouping: 1250 -> "12.50".
std::string format_piastres(std::int64_t piastres);

// Round-half-up division of a non-negative or negative numerator.
std::int64_t divide_round_half_up(__int128 numerator, std::int64_t denominator);

}  // namespace qimo
