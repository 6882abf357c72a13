// Query parameters that several lists read alike: calendar days of the shop's
// zone and a page size. Each refuses a bad value with 400 and an Arabic message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api.h"
#include "clock.h"

namespace qimo {

// A day given as YYYY-MM-DD; nullopt when the parameter is absent or empty.
std::optional<LocalDate> date_query(Call& call, const char* name);

// dateFrom and dateTo as stored times: [start, end), each empty when its day
// is absent. A start after the end is refused.
struct DayRange {
  std::optional<LocalDate> from, to;
  std::string start, end;
};
DayRange day_range_query(Call& call);

// `limit`, from 1 to `most`; `fallback` when absent.
std::int64_t limit_query(Call& call, std::int64_t fallback, std::int64_t most);

}  // namespace qimo
