/*
 * Turns typed amounts into scaled integers and back without floating point, so no fraction is
 * lost. Parsing decodes UTF-8 into code points, trims blanks, takes a sign, then gathers whole and
 * fractional digits separately and joins them at the requested scale. A refusal returns an empty
 * value with an Arabic message and does not throw. The functions keep no state between calls.
 */
#include "decimal.h"

#include <cstdlib>

namespace qimo {

namespace {

// Applies after scaling, so at scale 2 the largest amount is 10^13 pounds. It also keeps the
// result well inside int64.
constexpr std::int64_t kMaxMagnitude = 1'000'000'000'000'000;  // 10^15 scaled units

// Reads one UTF-8 code point; advances pos. Returns -1 on a broken sequence.
long next_code_point(std::string_view text, size_t& pos) {
  auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  int extra = (byte & 0xE0) == 0xC0   ? 1
              : (byte & 0xF0) == 0xE0 ? 2
              : (byte & 0xF8) == 0xF0 ? 3
                                      : -1;
  // pos + extra is the index of the last byte, so a sequence cut off by the end of the text is
  // refused.
  if (extra < 0 || pos + static_cast<size_t>(extra) >= text.size()) {
    return -1;
  }
  // The shift leaves the lead byte's payload bits. For D9 A1, 0x19 shifted by 6 joined with 0x21
  // gives 0x661, the Arabic-Indic digit 1.
  long cp = byte & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    auto cont = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
    if ((cont & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (cont & 0x3F);
  }
  pos += static_cast<size_t>(extra) + 1;
  return cp;
}

// Includes the no-break space and the invisible direction marks that can come with pasted Arabic
// text.
bool is_space(long cp) {
  return cp == ' ' || cp == '\t' || cp == 0xA0 || cp == 0x200F || cp == 0x200E;
}

// Western, Arabic-Indic and Eastern Arabic-Indic digits.
int digit_value(long cp) {
  if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
  if (cp >= 0x0660 && cp <= 0x0669) return static_cast<int>(cp - 0x0660);
  if (cp >= 0x06F0 && cp <= 0x06F9) return static_cast<int>(cp - 0x06F0);
  return -1;
}

DecimalResult refuse(std::string message) {
  return {std::nullopt, std::move(message)};
}

}  // namespace

DecimalResult parse_decimal(std::string_view text, const DecimalRules& rules) {
  const std::string not_a_number =
      "القيمة \"" + std::string(text) +
      "\" ليست رقماً صحيحاً؛ اكتب الرقم بالأرقام مع نقطة عشرية مثل 150.50";
  // Decode, dropping surrounding blanks.
  std::u32string chars;
  for (size_t pos = 0; pos < text.size();) {
    long cp = next_code_point(text, pos);
    if (cp < 0) return refuse(not_a_number);
    chars.push_back(static_cast<char32_t>(cp));
  }
  size_t begin = 0, end = chars.size();
  while (begin < end && is_space(chars[begin])) ++begin;
  while (end > begin && is_space(chars[end - 1])) --end;
  if (begin == end) return refuse("يرجى إدخال قيمة رقمية");

  bool negative = false;
  if (chars[begin] == '-' || chars[begin] == 0x2212) {
    negative = true;
    ++begin;
  } else if (chars[begin] == '+') {
    ++begin;
  }

  __int128 integer = 0;
  __int128 fraction = 0;
  int int_digits = 0, frac_digits = 0;
  bool seen_point = false;
  for (size_t i = begin; i < end; ++i) {
    char32_t cp = chars[i];
    if (cp == '.' || cp == 0x066B) {
      if (seen_point) return refuse(not_a_number);
      seen_point = true;
      continue;
    }
    int digit = digit_value(cp);
    if (digit < 0) return refuse(not_a_number);
    if (seen_point) {
      ++frac_digits;
      // Decimals beyond the scale pass only when they are zeros: at scale 2, "1.500" gives 150 and
      // "1.505" is refused.
      if (frac_digits > rules.scale) {
        if (digit != 0) {
          return refuse(rules.scale == 2
                            ? "المبلغ لا يقبل أكثر من رقمين بعد العلامة العشرية"
                            : "الكمية لا تقبل أكثر من ثلاثة أرقام بعد العلامة العشرية");
        }
        continue;
      }
      fraction = fraction * 10 + digit;
    } else {
      ++int_digits;
      integer = integer * 10 + digit;
      // Checked at each digit, so a very long input stops before the 128-bit value can overflow.
      if (integer > kMaxMagnitude) return refuse("القيمة كبيرة جداً");
    }
  }
  // Refuses a lone sign or point, while ".5" and "5." are accepted.
  if (int_digits == 0 && frac_digits == 0) return refuse(not_a_number);
  // Pads the fraction to the scale: "12.5" at scale 2 turns 5 into 50, and 1200 + 50 gives 1250.
  for (int i = std::min(frac_digits, rules.scale); i < rules.scale; ++i) fraction *= 10;
  __int128 scaled = integer;
  for (int i = 0; i < rules.scale; ++i) scaled *= 10;
  scaled += fraction;
  if (scaled > kMaxMagnitude) return refuse("القيمة كبيرة جداً");
  if (negative && scaled != 0 && !rules.allow_negative) return refuse("لا تقبل القيمة السالبة هنا");
  if (scaled == 0 && !rules.allow_zero) return refuse("يجب أن تكون القيمة أكبر من صفر");
  auto value = static_cast<std::int64_t>(scaled);
  return {negative ? -value : value, {}};
}

std::string format_piastres(std::int64_t piastres) {
  bool negative = piastres < 0;
  // Adding 1 before negating avoids overflow on the smallest int64. The separate sign lets -5
  // print as "-0.05".
  std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(piastres + 1)) + 1
                                     : static_cast<std::uint64_t>(piastres);
  std::string cents = std::to_string(magnitude % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

std::int64_t divide_round_half_up(__int128 numerator, std::int64_t denominator) {
  bool negative = numerator < 0;
  __int128 magnitude = negative ? -numerator : numerator;
  // Rounds the magnitude, so halves move away from zero: 5 / 2 gives 3 and -5 / 2 gives -3. The
  // denominator must be positive.
  __int128 quotient = (magnitude + denominator / 2) / denominator;
  return static_cast<std::int64_t>(negative ? -quotient : quotient);
}

}  // namespace qimo
