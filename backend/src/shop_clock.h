// The shop's clock: the time zone (QIMO_TIME_ZONE, an IANA name, default
// Africa/Cairo) that decides every calendar day and month the service
// computes, whatever the host's own zone. Zones are read from the host's zone
// database (TZif files); Africa/Cairo is also built in for hosts without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qimo {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t year, int month, int day);
void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day);

// The offsets of one zone from UTC, as a TZif file gives them: the listed
// transitions, then the file's closing rule for the times after the last one.
class TimeZone {
 public:
  // Reads TZif bytes (versions 1 to 4); nullopt when they are not a TZif file.
  static std::optional<TimeZone> from_tzif(std::string_view bytes);

  // Seconds east of UTC at an instant (seconds since the epoch, UTC).
  std::int64_t offset_at(std::int64_t utc_seconds) const;
  // The instant a local wall-clock time names; the earlier one when the clock
  // showed it twice, and the end of the gap when the clock skipped it.
  std::int64_t utc_of_local(std::int64_t local_seconds) const;

 private:
  std::optional<std::int64_t> offset_by_rule(std::int64_t utc_seconds) const;

  std::vector<std::int64_t> transitions_;
  std::vector<std::int32_t> offset_after_;  // offset in force from each transition
  std::int32_t initial_offset_ = 0;         // before the first transition
  // The closing POSIX TZ rule, parsed.
  bool has_rule_ = false;
  bool rule_has_dst_ = false;
  std::int32_t std_offset_ = 0, dst_offset_ = 0;

 public:
  // One end of daylight time in the closing rule.
  struct When {
    char form = 'M';  // 'J' (1..365, no leap day), 'N' (0..365), 'M' (month.week.day)
    int a = 0, b = 0, c = 0;
    std::int32_t time = 7200;  // seconds after local midnight
  };

 private:
  When start_, end_;

  friend struct RuleParser;
};

// The shop's zone, read once (QIMO_TIME_ZONE). Throws std::invalid_argument
// for a name that is not a zone of the database.
const TimeZone& shop_zone();
// The zone's name as configured.
const std::string& shop_zone_name();

// Reads a zone by IANA name: the host's database first (TZDIR, then the usual
// folders), then the built-in copy of Africa/Cairo.
std::optional<TimeZone> load_zone(const std::string& name);

}  // namespace qimo
