// Identities and times: random UUIDs, ISO 8601 UTC texts with milliseconds,
// and calendar dates of the shop's time zone for report periods.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace qimo {

std::string new_id();

using TimePoint = std::chrono::system_clock::time_point;

std::string iso_utc(TimePoint time);
inline std::string now_iso() {
  return iso_utc(std::chrono::system_clock::now());
}

// A calendar date of the shop's time zone.
struct LocalDate {
  int year, month, day;
  bool operator==(const LocalDate&) const = default;
};

LocalDate today_local();
LocalDate local_date_of(TimePoint time);
// The years a date of the service's data may fall in: far enough both ways
// for any real order, near enough that every date converts to clock time.
inline constexpr int kFirstYear = 2000;
inline constexpr int kLastYear = 2100;
// "YYYY-MM-DD" from kFirstYear to kLastYear, refusing anything else (and
// dates that do not exist).
std::optional<LocalDate> parse_date(const std::string& text);
std::string format_date(const LocalDate& date);
LocalDate add_days(const LocalDate& date, int days);
LocalDate add_months(const LocalDate& date, int months);  // day 1 of that month
LocalDate first_of_month(const LocalDate& date);
// The UTC ISO text of local midnight at the start of the date; stored times
// compare as texts against it.
TimePoint local_midnight(const LocalDate& date);
std::string local_midnight_iso(const LocalDate& date);

}  // namespace qimo
