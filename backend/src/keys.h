// Idempotency keys bound to their content. Every keyed write (an order, a
// customer, a treasury movement, a pushed operation) is recorded under its key
// with a fingerprint of its normalised fields. The same key with the same
// content answers what the first write made; the same key with other content
// is refused, so two different writes never share one record.
#pragma once

#include <optional>
#include <string>

#include "api.h"

namespace qimo {

// Shown when a key comes back with other content.
extern const char* const kKeyReusedMessage;

// The optional `idempotencyKey` field of a body: a text of 1 to 200 characters.
std::optional<std::string> key_field(const json& body);

// Where a pushed operation came from, kept beside its key.
struct KeyOrigin {
  std::optional<std::string> operation_id;
  std::string client_id = "WEB";
  std::optional<std::string> device_name;
  std::optional<std::string> client_timestamp;
  std::optional<std::string> processed_by;
};

class KeyedWrite {
 public:
  // content: the write's fields after parsing (amounts in piastres, codes,
  // texts as stored), never the raw body, so equal writes match however sent.
  KeyedWrite(std::optional<std::string> key, std::string entity_type, const json& content);

  bool keyed() const { return key_.has_value(); }
  // The id of what an earlier write under this key made ("" when it recorded
  // none); nullopt when the key is new or absent. Refuses with 409 and
  // kKeyReusedMessage when the key was used for other content.
  std::optional<std::string> earlier(Db& db) const;
  // Records the key for the entity just made, inside the caller's transaction:
  // a direct write by the signed-in user, or a pushed operation.
  void remember(Db& db, const std::string& entity_id, const std::string& user_id) const;
  void remember(Db& db, const std::string& entity_id, const KeyOrigin& origin) const;

 private:
  std::optional<std::string> key_;
  std::string entity_type_;
  std::string fingerprint_;
};

}  // namespace qimo
