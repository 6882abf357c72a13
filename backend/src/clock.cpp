/*
 * Makes random identifiers and converts between instants, UTC texts and the shop's calendar dates.
 * An instant becomes a date by adding the shop zone's offset and counting whole days; a date
 * becomes an instant through its day count and the zone's reverse lookup. Day arithmetic and date
 * validation share one helper that rolls surplus days into the right month.
 */
#include "clock.h"

#include <sodium.h>

#include <cstdio>
#include <ctime>

#include "shop_clock.h"

namespace qimo {

std::string new_id() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // Sets the version 4 and variant bits that mark a random UUID; the other 122 bits stay random.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return out;
}

std::string iso_utc(TimePoint time) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return out;
}

// Calendar dates are the shop's (shop_clock.h), not the host's.
LocalDate local_date_of(TimePoint time) {
  std::int64_t seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
  std::int64_t local = seconds + shop_zone().offset_at(seconds);
  // Division truncates toward zero, so a negative remainder needs one day less: local second -1
  // gives 0 - 1 = -1, which is 1969-12-31.
  std::int64_t days = local / 86400 - (local % 86400 < 0);
  std::int64_t year;
  int month, day;
  civil_from_days(days, year, month, day);
  return {static_cast<int>(year), month, day};
}

LocalDate today_local() {
  return local_date_of(std::chrono::system_clock::now());
}

namespace {
// The month must already be 1 to 12, but the day may overflow: 2023-02-29 is 1 February plus 28
// days, so 2023-03-01.
LocalDate normalise(const LocalDate& date) {
  std::int64_t year;
  int month, day;
  civil_from_days(days_from_civil(date.year, date.month, 1) + date.day - 1, year, month, day);
  return {static_cast<int>(year), month, day};
}
}  // namespace

std::optional<LocalDate> parse_date(const std::string& text) {
  int y, m, d;
  char tail;
  // The trailing %c must stay unmatched: a fourth conversion means characters were left over after
  // the day.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) {
    return std::nullopt;
  }
  if (text[4] != '-' || text[7] != '-' || y < kFirstYear || y > kLastYear) {
    return std::nullopt;
  }
  LocalDate date{y, m, d};
  // A date that changes when normalised does not exist, so 2023-02-29 is refused.
  if (m < 1 || m > 12 || d < 1 || d > 31 || !(normalise(date) == date)) return std::nullopt;
  return date;
}

std::string format_date(const LocalDate& date) {
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", date.year, date.month, date.day);
  return out;
}

LocalDate add_days(const LocalDate& date, int days) {
  return normalise({date.year, date.month, date.day + days});
}

LocalDate add_months(const LocalDate& date, int months) {
  // Months are counted from zero: 2024-01 minus one is 24288 - 1 = 24287, giving year 2023 and
  // month 11 + 1 = 12.
  int index = date.year * 12 + (date.month - 1) + months;
  return {index / 12, index % 12 + 1, 1};
}

LocalDate first_of_month(const LocalDate& date) {
  return {date.year, date.month, 1};
}

TimePoint local_midnight(const LocalDate& date) {
  std::int64_t local = days_from_civil(date.year, date.month, date.day) * 86400;
  return TimePoint(std::chrono::seconds(shop_zone().utc_of_local(local)));
}

std::string local_midnight_iso(const LocalDate& date) {
  return iso_utc(local_midnight(date));
}

}  // namespace qimo
