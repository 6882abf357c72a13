#include "shop_profile.h"

#include <array>

#include "changes.h"
#include "clock.h"
#include "keys.h"

namespace qimo {

namespace {

struct ProfileField {
  const char* key;
  const char* label;
  size_t max_bytes;
  const char* fallback;
};

constexpr size_t kMaxLogoBytes = 512 * 1024;

const std::array<ProfileField, 8> kFields = {{
    {"name", "اسم المحل", 200, "مطبعة وورشة QIMO"},
    {"address", "العنوان", 500, ""},
    {"phones", "أرقام الهاتف", 200, ""},
    {"taxNumber", "رقم التسجيل الضريبي", 100, ""},
    {"commercialRegister", "السجل التجاري", 100, ""},
    {"receiptFooter", "تذييل الإيصال", 1000, ""},
    {"logoDataUrl", "الشعار", kMaxLogoBytes, ""},
    {"whatsappTemplate", "نص رسالة واتساب", 1000,
     "مرحباً {name}، طلبك رقم {orderNumber} جاهز للاستلام. المتبقي: {remaining} جم."},
}};

bool is_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool padding = c == '=' && i + 2 >= text.size();
    if (!(std::isalnum(c) || c == '+' || c == '/' || padding)) return false;
  }
  return true;
}

// A logo is a PNG or JPEG picture sent inline as a data URL, or nothing.
void check_logo(const std::string& value) {
  if (value.empty()) return;
  for (const char* prefix : {"data:image/png;base64,", "data:image/jpeg;base64,"}) {
    std::string_view head(prefix);
    if (value.compare(0, head.size(), head) == 0 &&
        is_base64(std::string_view(value).substr(head.size()))) {
      return;
    }
  }
  refuse(400, "الشعار: يجب أن يكون صورة PNG أو JPEG");
}

std::string read_field(const json& body, const ProfileField& field) {
  auto it = body.find(field.key);
  if (it == body.end() || it->is_null()) return "";
  if (!it->is_string()) refuse(400, std::string(field.label) + ": يجب أن تكون القيمة نصاً");
  std::string value = it->get<std::string>();
  if (value.size() > field.max_bytes) {
    refuse(400, std::string(field.label) + ": النص أطول من المسموح" +
                    (field.max_bytes == kMaxLogoBytes ? " (الحد 512 كيلوبايت)" : ""));
  }
  return value;
}

}  // namespace

json shop_profile(Db& db) {
  json profile = json::object();
  for (const auto& field : kFields) profile[field.key] = "";
  auto stmt = db.query("SELECT key, value FROM shop_settings");
  while (stmt.step()) {
    std::string key = stmt.text(0);
    if (profile.contains(key)) profile[key] = stmt.text(1);
  }
  for (const auto& field : kFields) {
    if (*field.fallback && profile[field.key].get<std::string>().empty()) {
      profile[field.key] = field.fallback;
    }
  }
  return profile;
}

void register_shop_profile(Api& api) {
  api.get("/api/v1/settings/shop", access::kSignedIn, [](Call& call) {
    return Reply{200, shop_profile(call.db())};
  });

  // The whole profile is sent each time; a field left out is emptied.
  api.put("/api/v1/settings/shop", access::kAdmin, [](Call& call) {
    const json& body = call.body();
    json content = json::object();
    for (const auto& field : kFields) content[field.key] = read_field(body, field);
    if (content["name"].get<std::string>().find_first_not_of(" \t") == std::string::npos) {
      refuse(400, "اسم المحل مطلوب");
    }
    check_logo(content["logoDataUrl"].get<std::string>());

    Db& db = call.db();
    KeyedWrite write(key_field(body), "shop_settings", content);
    Transaction tx(db);
    if (write.earlier(db)) return Reply{200, shop_profile(db)};
    std::string now = now_iso();
    for (const auto& field : kFields) {
      db.run(
          "INSERT INTO shop_settings (key, value, updated_by, updated_at) VALUES (?, ?, ?, ?) "
          "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
          "updated_by = excluded.updated_by, updated_at = excluded.updated_at",
          std::string(field.key), content[field.key].get<std::string>(), call.user().id, now);
    }
    json audited = content;
    audited.erase("logoDataUrl");
    audited["logoChanged"] = !content["logoDataUrl"].get<std::string>().empty();
    record_audit(db, "SHOP_PROFILE_UPDATED", "shop_settings", "shop", call.user().id, audited);
    write.remember(db, "shop", call.user().id);
    tx.commit();
    return Reply{200, shop_profile(db)};
  });
}

}  // namespace qimo
