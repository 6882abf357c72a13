/*
 * Reads optional list filters from the query string; a missing or empty one means no filter, or
 * the caller's fallback.
 */
#include "query_params.h"

#include <cstdlib>

namespace qimo {

std::optional<LocalDate> date_query(Call& call, const char* name) {
  auto text = call.query(name);
  if (!text || text->empty()) return std::nullopt;
  auto date = parse_date(*text);
  if (!date) refuse(400, std::string("التاريخ ") + name + " يجب أن يكون بالصيغة YYYY-MM-DD");
  return date;
}

DayRange day_range_query(Call& call) {
  DayRange range{date_query(call, "dateFrom"), date_query(call, "dateTo"), "", ""};
  if (range.from && range.to && local_midnight_iso(*range.from) > local_midnight_iso(*range.to)) {
    refuse(400, "تاريخ البداية يجب ألا يكون بعد تاريخ النهاية");
  }
  if (range.from) range.start = local_midnight_iso(*range.from);
  // The end is midnight after dateTo, so that whole day counts: 2024-03-05 ends at local midnight
  // of 2024-03-06.
  if (range.to) range.end = local_midnight_iso(add_days(*range.to, 1));
  return range;
}

std::int64_t limit_query(Call& call, std::int64_t fallback, std::int64_t most) {
  auto text = call.query("limit");
  if (!text || text->empty()) return fallback;
  char* end = nullptr;
  long long value = std::strtoll(text->c_str(), &end, 10);
  // Text left after the digits, as in "12x", is refused, and so is a number outside 1 to `most`.
  if (*end != '\0' || value < 1 || value > most) {
    refuse(400, "الحد يجب أن يكون رقماً من 1 إلى " + std::to_string(most));
  }
  return value;
}

}  // namespace qimo
