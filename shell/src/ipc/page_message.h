// Decoding of what a page posts to the bridge's message handler. Any frame of
// any origin can post there, so nothing about the text is trusted: it must be
// a small, shallow JSON object of the bridge's own shape, or it is dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/registry.h"

namespace qimo::ipc {

// A bridge call is a few hundred bytes; nothing the page sends comes near these.
inline constexpr std::size_t kMaxPageMessageBytes = 1024 * 1024;
inline constexpr int kMaxPageMessageDepth = 32;
inline constexpr std::size_t kMaxCommandNameBytes = 128;

struct PageMessage {
  // {"id": n, "command": "...", "args": {...}}: the shape Registry::invoke takes.
  Json call;
  // It carried the token that only the shell's own bridge script knows.
  bool from_bridge = false;
};

// A fresh random caller token (32 hex digits) for one run of the bridge.
std::string new_caller_token();

// The bridge script (bridge.js) as a host injects it: `token` in place of the caller token and
// `app_origin` (empty: any) as the one origin whose top frame gets the bridge.
std::string fill_bridge_script(std::string_view script, std::string_view token,
                               std::string_view app_origin);

// The call in `text`, or nothing with the reason in `why` (one short line,
// never the text itself). `token` is the bridge's caller token.
std::optional<PageMessage> decode_page_message(std::string_view text, std::string_view token,
                                               std::string& why);

}  // namespace qimo::ipc
