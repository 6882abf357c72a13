/*
 * Binds an idempotency key to a hash of the write it first stood for, kept in sync_operations. The
 * caller builds a KeyedWrite from the parsed fields, asks earlier() before writing, and calls
 * remember() once the entity has its id. Without a key, neither call touches the database.
 */
#include "keys.h"

#include <sodium.h>

#include "clock.h"

namespace qimo {

const char* const kKeyReusedMessage =
    "مفتاح منع التكرار مستخدم من قبل لعملية ببيانات مختلفة؛ لم يتم تسجيل هذه العملية";

namespace {

std::string fingerprint_of(const std::string& entity_type, const json& content) {
  // dump() writes object members sorted by name, so equal content gives equal text.
  std::string text = entity_type + "\n" + content.dump();
  unsigned char digest[32];
  // No hash key is passed, so digests stay comparable across restarts; a change to the text or the
  // hash would make stored fingerprints mismatch and honest repeats be refused.
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), nullptr, 0);
  // Two hex digits per byte and the closing NUL: 32 * 2 + 1 = 65.
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

}  // namespace

std::optional<std::string> key_field(const json& body) {
  auto it = body.find("idempotencyKey");
  if (it == body.end() || it->is_null()) return std::nullopt;
  // size() counts bytes, so an Arabic letter in UTF-8 counts as two.
  if (!it->is_string() || it->get<std::string>().empty() || it->get<std::string>().size() > 200) {
    refuse(400, "مفتاح منع التكرار غير صالح");
  }
  return it->get<std::string>();
}

// The fingerprint reads the member entity_type_, as the parameter has been moved from by then;
// this needs entity_type_ declared before fingerprint_.
KeyedWrite::KeyedWrite(std::optional<std::string> key, std::string entity_type, const json& content)
    : key_(std::move(key)),
      entity_type_(std::move(entity_type)),
      fingerprint_(fingerprint_of(entity_type_, content)) {}

std::optional<std::string> KeyedWrite::earlier(Db& db) const {
  if (!key_) return std::nullopt;
  auto stmt = db.query(
      "SELECT entity_type, entity_id, fingerprint FROM sync_operations WHERE idempotency_key = ?",
      *key_);
  if (!stmt.step()) return std::nullopt;
  // Keys stored before fingerprints were kept have none and answer their record as before.
  bool same = stmt.text(0) == entity_type_ && (stmt.is_null(2) || stmt.text(2) == fingerprint_);
  if (!same) refuse(409, kKeyReusedMessage);
  return stmt.opt_text(1).value_or("");
}

void KeyedWrite::remember(Db& db, const std::string& entity_id, const std::string& user_id) const {
  // A direct write keeps the default client_id, WEB, and leaves the device fields empty.
  KeyOrigin origin;
  origin.processed_by = user_id;
  remember(db, entity_id, origin);
}

void KeyedWrite::remember(Db& db, const std::string& entity_id, const KeyOrigin& origin) const {
  if (!key_) return;
  db.run(
      "INSERT INTO sync_operations (idempotency_key, operation_id, entity_type, action, entity_id, "
      "client_id, device_name, client_timestamp, processed_by, processed_at, fingerprint) "
      "VALUES (?, ?, ?, 'INSERT', ?, ?, ?, ?, ?, ?, ?)",
      *key_, origin.operation_id, entity_type_, entity_id, origin.client_id, origin.device_name,
      origin.client_timestamp, origin.processed_by, now_iso(), fingerprint_);
}

}  // namespace qimo
