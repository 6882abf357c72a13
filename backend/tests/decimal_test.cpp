// Exact decimal parsing of amounts and quantities as users type them.
#include "decimal.h"

#include <gtest/gtest.h>

namespace qimo {
namespace {

TEST(Decimal, ParsesWhatUsersTypeAndRefusesTheRest) {
  struct Case {
    const char* text;
    int scale;
    std::optional<std::int64_t> value;
  };
  // A value is the amount times ten to the scale: "1.500" at scale 2 gives 150, as its last zero
  // adds nothing, while "1.005" would lose a digit and has no value.
  const std::vector<Case> cases = {
      {"150.00", 2, 15000},
      {"500", 2, 50000},
      {"1.000", 3, 1000},
      {"0.5", 3, 500},
      {".5", 2, 50},
      {"7.", 2, 700},
      {"١٥٠٫٥٠", 2, 15050},
      {"۱۲", 2, 1200},
      {" 12.50 ", 2, 1250},
      {"1.500", 2, 150},
      {"+3", 2, 300},
      {"0", 2, 0},
      {"1,5", 2, {}},
      {"abc", 2, {}},
      {"", 2, {}},
      {"-5", 2, {}},
      {"1.005", 2, {}},
      {"1.0001", 3, {}},
      {"1e3", 2, {}},
      {"1.2.3", 2, {}},
      {".", 2, {}},
      {"١٬٥", 2, {}},
      {"99999999999999999999", 2, {}},
  };
  for (const auto& c : cases) {
    DecimalResult result = parse_decimal(c.text, {c.scale});
    EXPECT_EQ(result.value, c.value) << c.text;
    // A refusal must come with a text for the user, not just without a value.
    if (!c.value) {
      EXPECT_FALSE(result.error.empty()) << c.text;
    }
  }
  // The flags are negative allowed, then zero allowed: "0" passes above with the defaults and
  // fails here.
  EXPECT_FALSE(parse_decimal("0.00", {2, false, false}).value);
  EXPECT_EQ(parse_decimal("-2.5", {2, true}).value, -250);
}

TEST(Decimal, FormatsPiastresAndRoundsHalfUp) {
  EXPECT_EQ(format_piastres(0), "0.00");
  EXPECT_EQ(format_piastres(1), "0.01");
  EXPECT_EQ(format_piastres(250), "2.50");
  EXPECT_EQ(format_piastres(-1250), "-12.50");
  // 2.5 becomes 3 and -2.5 becomes -3, so halves go away from zero.
  EXPECT_EQ(divide_round_half_up(2500, 1000), 3);
  EXPECT_EQ(divide_round_half_up(2499, 1000), 2);
  EXPECT_EQ(divide_round_half_up(-2500, 1000), -3);
}

}  // namespace
}  // namespace qimo
