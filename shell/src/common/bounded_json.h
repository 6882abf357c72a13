// JSON from outside the shell (the page's bridge messages, the update manifest)
// is read with a nesting limit. The reader itself works without recursion, but
// copying, comparing or writing a value recurses once per level, so a value
// nested thousands deep must never be built.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace qimo::json_limits {

enum class ParseOutcome { kRead, kMalformed, kTooDeep };

// Parses `text` into `out` unless it is malformed or nests deeper than
// `max_depth` (the top-level value is depth 1). On failure `out` is discarded.
inline ParseOutcome parse_bounded(std::string_view text, int max_depth, nlohmann::json& out) {
  bool too_deep = false;
  // Returning false for a value that starts too deep keeps it (and all below
  // it) out of the result; the reader goes on to the end of the text.
  const nlohmann::json::parser_callback_t limit =
      [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= max_depth) too_deep = true;
        return !too_deep;
      };
  out = nlohmann::json::parse(text, limit, /*allow_exceptions=*/false);
  if (too_deep) {
    out = nlohmann::json(nlohmann::json::value_t::discarded);
    return ParseOutcome::kTooDeep;
  }
  return out.is_discarded() ? ParseOutcome::kMalformed : ParseOutcome::kRead;
}

}  // namespace qimo::json_limits
