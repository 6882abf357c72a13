#include "shop_clock.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace qimo {

// The TZif bytes of Africa/Cairo, embedded at build time.
extern const unsigned char kBuiltInCairoZone[];
extern const std::size_t kBuiltInCairoZoneSize;

std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yoe = year - era * 400;
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2);
}

namespace {

constexpr std::int64_t kDay = 86400;

bool leap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(std::int64_t year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Big-endian reads over the TZif bytes, failing softly past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool has(std::size_t n) const { return bytes_.size() - at_ >= n; }
  std::int64_t be(int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
      value = (value << 8) | static_cast<unsigned char>(bytes_[at_++]);
    if (width == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int64_t>(value);
  }
  unsigned char byte() { return static_cast<unsigned char>(bytes_[at_++]); }
  void skip(std::size_t n) { at_ += n; }
  std::string_view rest() const { return bytes_.substr(at_); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct Header {
  char version;
  std::uint32_t isut, isstd, leap, time, type, chars;
};

std::optional<Header> read_header(Reader& in) {
  if (!in.has(44)) return std::nullopt;
  std::string_view magic = in.rest().substr(0, 4);
  if (magic != "TZif") return std::nullopt;
  in.skip(4);
  Header header{};
  header.version = static_cast<char>(in.byte());
  in.skip(15);
  header.isut = static_cast<std::uint32_t>(in.be(4));
  header.isstd = static_cast<std::uint32_t>(in.be(4));
  header.leap = static_cast<std::uint32_t>(in.be(4));
  header.time = static_cast<std::uint32_t>(in.be(4));
  header.type = static_cast<std::uint32_t>(in.be(4));
  header.chars = static_cast<std::uint32_t>(in.be(4));
  if (header.type == 0 || header.type > 256 || header.time > 100000 || header.leap > 100000) {
    return std::nullopt;
  }
  return header;
}

std::size_t block_size(const Header& h, int time_width) {
  return std::size_t{h.time} * time_width + h.time + std::size_t{h.type} * 6 + h.chars +
         std::size_t{h.leap} * (time_width + 4) + h.isstd + h.isut;
}

}  // namespace

// Reads the closing rule of a TZif file: "std offset [dst [offset] [,start[/time],end[/time]]]".
struct RuleParser {
  std::string_view text;
  std::size_t at = 0;

  bool done() const { return at >= text.size(); }
  char peek() const { return done() ? '\0' : text[at]; }

  bool name() {
    if (peek() == '<') {
      auto close = text.find('>', at);
      if (close == std::string_view::npos) return false;
      at = close + 1;
      return true;
    }
    std::size_t begin = at;
    while (!done() && ((peek() >= 'A' && peek() <= 'Z') || (peek() >= 'a' && peek() <= 'z'))) ++at;
    return at - begin >= 3;
  }

  std::optional<int> number() {
    std::size_t begin = at;
    int value = 0;
    while (!done() && peek() >= '0' && peek() <= '9' && at - begin < 4) {
      value = value * 10 + (peek() - '0');
      ++at;
    }
    if (at == begin) return std::nullopt;
    return value;
  }

  // [+-]hh[:mm[:ss]] in seconds.
  std::optional<std::int32_t> duration() {
    int sign = 1;
    if (peek() == '+' || peek() == '-') sign = text[at++] == '-' ? -1 : 1;
    auto hours = number();
    if (!hours) return std::nullopt;
    std::int32_t seconds = *hours * 3600;
    for (int unit : {60, 1}) {
      if (peek() != ':') break;
      ++at;
      auto part = number();
      if (!part) return std::nullopt;
      seconds += *part * unit;
    }
    return sign * seconds;
  }

  bool when(TimeZone::When& out) {
    if (peek() == 'J') {
      ++at;
      auto day = number();
      if (!day || *day < 1 || *day > 365) return false;
      out = {'J', *day, 0, 0, 7200};
    } else if (peek() == 'M') {
      ++at;
      auto month = number();
      if (!month || peek() != '.') return false;
      ++at;
      auto week = number();
      if (!week || peek() != '.') return false;
      ++at;
      auto weekday = number();
      if (!weekday || *month < 1 || *month > 12 || *week < 1 || *week > 5 || *weekday > 6) {
        return false;
      }
      out = {'M', *month, *week, *weekday, 7200};
    } else {
      auto day = number();
      if (!day || *day > 365) return false;
      out = {'N', *day, 0, 0, 7200};
    }
    if (peek() == '/') {
      ++at;
      auto time = duration();
      if (!time) return false;
      out.time = *time;
    }
    return true;
  }

  bool parse(TimeZone& zone) {
    if (!name()) return false;
    auto std_offset = duration();
    if (!std_offset) return false;
    zone.std_offset_ = -*std_offset;  // POSIX offsets count west of UTC
    zone.dst_offset_ = zone.std_offset_;
    if (done()) return true;
    if (!name()) return false;
    zone.rule_has_dst_ = true;
    zone.dst_offset_ = zone.std_offset_ + 3600;
    if (peek() != ',' && !done()) {
      auto dst_offset = duration();
      if (!dst_offset) return false;
      zone.dst_offset_ = -*dst_offset;
    }
    if (done()) {
      // No rule given: the usual one of the United States.
      zone.start_ = {'M', 3, 2, 0, 7200};
      zone.end_ = {'M', 11, 1, 0, 7200};
      return true;
    }
    if (peek() != ',') return false;
    ++at;
    if (!when(zone.start_) || peek() != ',') return false;
    ++at;
    return when(zone.end_) && done();
  }
};

namespace {

// Seconds since the epoch of local midnight starting the rule's day in a year
// (counted as if the local clock were UTC), plus its time of day.
std::int64_t rule_local_time(const TimeZone::When& when, std::int64_t year) {
  std::int64_t first = days_from_civil(year, 1, 1);
  std::int64_t day = 0;
  if (when.form == 'J') {
    day = first + when.a - 1;
    if (leap(year) && when.a >= 60) ++day;
  } else if (when.form == 'N') {
    day = first + when.a;
  } else {
    std::int64_t month_start = days_from_civil(year, when.a, 1);
    int weekday_of_first = static_cast<int>(((month_start % 7) + 11) % 7);  // 1970-01-01: Thursday
    int first_match = (when.c - weekday_of_first + 7) % 7;
    int day_of_month = 1 + first_match + (when.b - 1) * 7;
    while (day_of_month > days_in_month(year, when.a)) day_of_month -= 7;
    day = month_start + day_of_month - 1;
  }
  return day * kDay + when.time;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) return std::nullopt;
  return bytes.str();
}

// An IANA name: letters, digits and "/_-+", no empty, "." or ".." component.
bool plausible_zone_name(const std::string& name) {
  if (name.empty() || name.size() > 100 || name.front() == '/' || name.back() == '/') return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '/' || c == '_' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return name.find("//") == std::string::npos;
}

}  // namespace

std::optional<TimeZone> TimeZone::from_tzif(std::string_view bytes) {
  Reader in(bytes);
  auto header = read_header(in);
  if (!header) return std::nullopt;
  int width = 4;
  if (header->version >= '2') {
    // Skip the 32-bit block; the 64-bit one follows with its own header.
    std::size_t size = block_size(*header, 4);
    if (!in.has(size)) return std::nullopt;
    in.skip(size);
    header = read_header(in);
    if (!header) return std::nullopt;
    width = 8;
  }
  if (!in.has(block_size(*header, width))) return std::nullopt;
  TimeZone zone;
  std::vector<std::uint8_t> type_of;
  for (std::uint32_t i = 0; i < header->time; ++i) zone.transitions_.push_back(in.be(width));
  for (std::uint32_t i = 0; i < header->time; ++i) type_of.push_back(in.byte());
  std::vector<std::int32_t> offsets;
  for (std::uint32_t i = 0; i < header->type; ++i) {
    offsets.push_back(static_cast<std::int32_t>(in.be(4)));
    in.skip(2);  // is-DST flag and abbreviation index
  }
  for (auto type : type_of) {
    if (type >= offsets.size()) return std::nullopt;
    zone.offset_after_.push_back(offsets[type]);
  }
  if (!std::is_sorted(zone.transitions_.begin(), zone.transitions_.end())) return std::nullopt;
  zone.initial_offset_ = offsets[0];
  in.skip(header->chars + std::size_t{header->leap} * (width + 4) + header->isstd + header->isut);
  if (width == 8) {
    std::string_view footer = in.rest();
    if (footer.size() >= 2 && footer[0] == '\n') {
      auto close = footer.find('\n', 1);
      if (close != std::string_view::npos && close > 1) {
        RuleParser parser{footer.substr(1, close - 1)};
        zone.has_rule_ = parser.parse(zone);
      }
    }
  }
  return zone;
}

std::optional<std::int64_t> TimeZone::offset_by_rule(std::int64_t utc_seconds) const {
  if (!has_rule_) return std::nullopt;
  if (!rule_has_dst_) return std_offset_;
  std::int64_t year;
  int month, day;
  civil_from_days((utc_seconds + std_offset_) / kDay - ((utc_seconds + std_offset_) % kDay < 0),
                  year, month, day);
  // Daylight time begins at the start time on the standard clock and ends at
  // the end time on the daylight clock.
  std::int64_t start = rule_local_time(start_, year) - std_offset_;
  std::int64_t end = rule_local_time(end_, year) - dst_offset_;
  bool in_dst = start < end ? (utc_seconds >= start && utc_seconds < end)
                            : !(utc_seconds >= end && utc_seconds < start);
  return in_dst ? dst_offset_ : std_offset_;
}

std::int64_t TimeZone::offset_at(std::int64_t utc_seconds) const {
  if (transitions_.empty() || utc_seconds < transitions_.front()) {
    if (transitions_.empty()) {
      if (auto by_rule = offset_by_rule(utc_seconds)) return *by_rule;
    }
    return initial_offset_;
  }
  if (utc_seconds >= transitions_.back()) {
    if (auto by_rule = offset_by_rule(utc_seconds)) return *by_rule;
    return offset_after_.back();
  }
  auto next = std::upper_bound(transitions_.begin(), transitions_.end(), utc_seconds);
  return offset_after_[static_cast<std::size_t>(next - transitions_.begin()) - 1];
}

std::int64_t TimeZone::utc_of_local(std::int64_t local_seconds) const {
  // The offsets in force a day either side: no zone changes twice in two days.
  std::int64_t before = offset_at(local_seconds - kDay), after = offset_at(local_seconds + kDay);
  std::optional<std::int64_t> earliest;
  for (std::int64_t offset : {before, after}) {
    std::int64_t candidate = local_seconds - offset;
    if (offset_at(candidate) == offset && (!earliest || candidate < *earliest)) {
      earliest = candidate;
    }
  }
  if (earliest) return *earliest;
  return local_seconds - std::min(before, after);  // skipped: the clock's jump
}

std::optional<TimeZone> load_zone(const std::string& name) {
  if (!plausible_zone_name(name)) return std::nullopt;
  std::vector<std::string> folders;
  if (const char* dir = std::getenv("TZDIR"); dir && *dir) folders.emplace_back(dir);
  folders.insert(folders.end(), {"/usr/share/zoneinfo", "/usr/lib/zoneinfo",
                                 "/usr/share/lib/zoneinfo", "/etc/zoneinfo"});
  for (const auto& folder : folders) {
    if (auto bytes = read_file(folder + "/" + name)) {
      if (auto zone = TimeZone::from_tzif(*bytes)) return zone;
    }
  }
  if (name == "Africa/Cairo") {
    return TimeZone::from_tzif(
        std::string_view(reinterpret_cast<const char*>(kBuiltInCairoZone), kBuiltInCairoZoneSize));
  }
  return std::nullopt;
}

const std::string& shop_zone_name() {
  static const std::string name = [] {
    const char* configured = std::getenv("QIMO_TIME_ZONE");
    std::string text = configured ? configured : "";
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string("Africa/Cairo");
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  }();
  return name;
}

const TimeZone& shop_zone() {
  static const TimeZone zone = [] {
    auto loaded = load_zone(shop_zone_name());
    if (!loaded) {
      throw std::invalid_argument("QIMO_TIME_ZONE \"" + shop_zone_name() +
                                  "\" is not a time zone of the zone database");
    }
    return *loaded;
  }();
  return zone;
}

}  // namespace qimo
