#include "clock.h"

#include <sodium.h>

#include <cstdio>
#include <ctime>

namespace qimo {

std::string new_id() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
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

LocalDate local_date_of(TimePoint time) {
  std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

LocalDate today_local() {
  return local_date_of(std::chrono::system_clock::now());
}

namespace {
std::tm to_tm(const LocalDate& date) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = 0;
  tm.tm_isdst = -1;
  return tm;
}

LocalDate normalise(const LocalDate& date) {
  std::tm tm = to_tm(date);
  tm.tm_hour = 12;  // away from daylight-saving edges
  mktime(&tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}
}  // namespace

std::optional<LocalDate> parse_date(const std::string& text) {
  int y, m, d;
  char tail;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) {
    return std::nullopt;
  }
  if (text[4] != '-' || text[7] != '-' || y < kFirstYear || y > kLastYear) {
    return std::nullopt;
  }
  LocalDate date{y, m, d};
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
  int index = date.year * 12 + (date.month - 1) + months;
  return {index / 12, index % 12 + 1, 1};
}

LocalDate first_of_month(const LocalDate& date) {
  return {date.year, date.month, 1};
}

TimePoint local_midnight(const LocalDate& date) {
  std::tm tm = to_tm(date);
  return std::chrono::system_clock::from_time_t(mktime(&tm));
}

std::string local_midnight_iso(const LocalDate& date) {
  return iso_utc(local_midnight(date));
}

}  // namespace qimo
