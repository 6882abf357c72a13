/*
 * Prepares the bridge script for the page and checks the messages that come back.
 * fill_bridge_script writes a caller token into the script, and decode_page_message compares each
 * message's token with the expected one. A message of the wrong shape is refused with a reason,
 * while one with a missing or different token is still decoded but not marked as from the bridge.
 */
#include "ipc/page_message.h"

#include <cstdio>
#include <random>

#include "common/bounded_json.h"

namespace qimo::ipc {

namespace {

void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  // Only the first occurrence is replaced, and a script without the placeholder stays as it is.
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string new_caller_token() {
  std::random_device device;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    // Eight hex digits and the terminating zero. Padding keeps the length fixed: 0x2a becomes
    // "0000002a", and four parts always make 32 characters.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
    token += part;
  }
  return token;
}

std::string fill_bridge_script(std::string_view script, std::string_view token,
                               std::string_view app_origin) {
  std::string text(script);
  replace_once(text, "__QIMO_CALLER_TOKEN__", token);
  replace_once(text, "__QIMO_APP_ORIGIN__", app_origin);
  return text;
}

std::optional<PageMessage> decode_page_message(std::string_view text, std::string_view token,
                                               std::string& why) {
  // Checked before parsing, so an oversized text costs no parse.
  if (text.size() > kMaxPageMessageBytes) {
    why = "larger than " + std::to_string(kMaxPageMessageBytes) + " bytes";
    return std::nullopt;
  }
  Json message;
  switch (json_limits::parse_bounded(text, kMaxPageMessageDepth, message)) {
    case json_limits::ParseOutcome::kRead:
      break;
    case json_limits::ParseOutcome::kTooDeep:
      why = "nested deeper than " + std::to_string(kMaxPageMessageDepth) + " levels";
      return std::nullopt;
    case json_limits::ParseOutcome::kMalformed:
      why = "not JSON";
      return std::nullopt;
  }
  if (!message.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  const auto id = message.find("id");
  // A value such as 1.0 is refused too, since the parser stores it as a floating-point number.
  if (id == message.end() || !id->is_number_integer()) {
    why = "`id` is missing or not an integer";
    return std::nullopt;
  }
  const auto command = message.find("command");
  // The type test must come first: get_ref throws when the value is not a string.
  if (command == message.end() || !command->is_string() ||
      command->get_ref<const std::string&>().empty() ||
      command->get_ref<const std::string&>().size() > kMaxCommandNameBytes) {
    why = "`command` is missing or not a command name";
    return std::nullopt;
  }
  const auto args = message.find("args");
  // Missing and null are both accepted here and become an empty object below.
  if (args != message.end() && !args->is_null() && !args->is_object()) {
    why = "`args` is not an object";
    return std::nullopt;
  }
  const auto sent_token = message.find("token");
  if (sent_token != message.end() && !sent_token->is_string()) {
    why = "`token` is not a string";
    return std::nullopt;
  }

  PageMessage decoded;
  // An empty expected token matches nothing, so a message that sends "" is not taken for the
  // bridge's.
  decoded.from_bridge = sent_token != message.end() && !token.empty() &&
                        sent_token->get_ref<const std::string&>() == token;
  // The call is built afresh with just these three members, so the token and any extra members of
  // the message are not passed on.
  decoded.call = Json::object();
  decoded.call["id"] = std::move(*id);
  decoded.call["command"] = std::move(*command);
  decoded.call["args"] =
      args == message.end() || args->is_null() ? Json::object() : std::move(*args);
  return decoded;
}

}  // namespace qimo::ipc
