/*
 * Lets counter staff pay a shop expense in cash from their own open drawer session, within rules
 * kept as two rows of shop_settings. put_rules checks and saves those rules, load_rules reads them
 * back, and pay_out holds anyone without a finance role to them. Both writes build a KeyedWrite,
 * open a transaction, look for an earlier use of the key, write, remember the key and then commit.
 * The payout itself goes through insert_expense, so it moves the treasury like an expense entered
 * elsewhere.
 */
#include "drawer_payouts.h"

#include <algorithm>
#include <set>

#include "cash_sessions.h"
#include "changes.h"
#include "clock.h"
#include "finance.h"
#include "keys.h"

namespace qimo {

namespace {

// Used for reading the rules as well as for paying out, so the staff bound by the cap can also see
// it.
const Access kDrawerPayout{false, {"ADMIN", "CASHIER", "MANAGER"}};

// put_rules and pay_out both check against this list, so a new category has to be added here
// before it can be allowed or paid.
const std::initializer_list<const char*> kCategories = {"RENT", "ELECTRICITY", "INTERNET", "SALARY",
                                                        "FUEL", "MAINTENANCE", "TOOLS"};

// These strings are the stored row keys. Renaming one makes load_rules miss the saved row and fall
// back to no cap or no categories.
const char* const kCapKey = "drawerPayoutCapPiastres";
const char* const kCategoriesKey = "drawerPayoutCategories";

struct PayoutRules {
  std::int64_t cap = 0;  // nothing may be paid out until the owner sets a cap
  std::vector<std::string> categories;
};

PayoutRules load_rules(Db& db) {
  PayoutRules rules;
  auto stmt = db.query("SELECT key, value FROM shop_settings WHERE key IN (?, ?)",
                       std::string(kCapKey), std::string(kCategoriesKey));
  while (stmt.step()) {
    std::string key = stmt.text(0), value = stmt.text(1);
    if (key == kCapKey) {
      // Text that does not start with a number gives 0, which pay_out treats as no cap set.
      rules.cap = std::strtoll(value.c_str(), nullptr, 10);
    } else {
      // With exceptions turned off, malformed text gives a discarded value that is not an array,
      // so the category list stays empty instead of the request failing.
      json list = json::parse(value, nullptr, false);
      if (list.is_array()) {
        for (const auto& code : list) {
          if (code.is_string()) rules.categories.push_back(code.get<std::string>());
        }
      }
    }
  }
  return rules;
}

json rules_json(const PayoutRules& rules) {
  return {{"capPiastres", rules.cap}, {"capEgp", egp(rules.cap)}, {"categories", rules.categories}};
}

void save_setting(Db& db, const char* key, const std::string& value, const std::string& user_id) {
  // Inserts the row on the first save and overwrites it later, so neither setting has to exist
  // beforehand.
  db.run(
      "INSERT INTO shop_settings (key, value, updated_by, updated_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_by = excluded.updated_by, "
      "updated_at = excluded.updated_at",
      std::string(key), value, user_id, now_iso());
}

Reply put_rules(Call& call) {
  const json& body = call.body();
  PayoutRules rules;
  rules.cap = field::money(body, "cap", "الحد الأقصى للصرف من الدرج", true);
  const json& categories = field::array(body, "categories", "بنود الصرف المسموحة");
  std::set<std::string> known(kCategories.begin(), kCategories.end());
  for (const auto& code : categories) {
    if (!code.is_string() || !known.count(code.get<std::string>())) {
      refuse(400, "بنود الصرف المسموحة: بند غير معروف");
    }
    // Drops repeats and keeps the order sent: FUEL, RENT, FUEL is stored as FUEL, RENT. The keyed
    // content below is built from this reduced list.
    if (std::find(rules.categories.begin(), rules.categories.end(), code) ==
        rules.categories.end()) {
      rules.categories.push_back(code.get<std::string>());
    }
  }
  Db& db = call.db();
  KeyedWrite write(key_field(body), "shop_settings",
                   {{"cap", rules.cap}, {"categories", rules.categories}});
  Transaction tx(db);
  // A repeat answers with the rules stored now, which may differ from the ones it carries if
  // another save came in between.
  if (write.earlier(db)) return Reply{200, rules_json(load_rules(db))};
  save_setting(db, kCapKey, std::to_string(rules.cap), call.user().id);
  save_setting(db, kCategoriesKey, json(rules.categories).dump(), call.user().id);
  record_audit(db, "DRAWER_PAYOUT_RULES_UPDATED", "shop_settings", "drawer-payouts", call.user().id,
               {{"capPiastres", rules.cap}, {"categories", rules.categories}});
  write.remember(db, "drawer-payouts", call.user().id);
  tx.commit();
  return Reply{200, rules_json(rules)};
}

// "صرف من الدرج": an expense paid in cash out of the user's own open drawer.
// Those who keep the treasury may pay any amount; everyone else within the
// owner's cap and categories.
Reply pay_out(Call& call) {
  const json& body = call.body();
  Db& db = call.db();
  // The key is mandatory here, while the expense form in finance also accepts a submission without
  // one.
  auto key = key_field(body);
  if (!key) refuse(400, "مفتاح منع التكرار مطلوب لتسجيل الصرف من الدرج");
  ExpenseInput input;
  input.expense_type = "VARIABLE";
  input.category = field::code(body, "category", "بند الصرف", kCategories);
  input.amount_piastres = field::money(body, "amount", "المبلغ المصروف", false);
  input.payment_method = "CASH";
  input.description = field::text(body, "description", "البيان");
  if (input.description.size() > 500) refuse(400, "البيان أطول من المسموح");
  // The drawerPayout mark keeps this content distinct from that of an ordinary expense, which is
  // keyed under the same "expenses" name.
  KeyedWrite write(key, "expenses",
                   {{"drawerPayout", true},
                    {"category", input.category},
                    {"amount", input.amount_piastres},
                    {"description", input.description}});
  Transaction tx(db);
  // Looked up before the shift and cap checks, so a retry still gets its id after the shift was
  // closed or the cap lowered.
  if (auto earlier = write.earlier(db)) {
    return Reply{200, {{"id", *earlier}, {"alreadyProcessed", true}}};
  }
  auto shift = db.scalar_text(
      "SELECT id FROM cash_sessions WHERE user_id = ? AND closed_at IS NULL", call.user().id);
  if (!shift) refuse(409, "افتح ورديتك أولاً؛ الصرف من الدرج يُسجل على وردية مفتوحة");
  if (!call.user().has_any(access::kFinances.roles)) {
    PayoutRules rules = load_rules(db);
    if (rules.cap <= 0) refuse(403, "لم يحدد المالك حداً للصرف من الدرج بعد");
    // The cap limits one payout, not a day's total, and is inclusive: with a cap of 50000
    // piastres, 50000 passes and 50001 is refused.
    if (input.amount_piastres > rules.cap) {
      refuse(403, "المبلغ أكبر من الحد المسموح للصرف من الدرج (" + egp(rules.cap) + ")");
    }
    if (std::find(rules.categories.begin(), rules.categories.end(), input.category) ==
        rules.categories.end()) {
      refuse(403, "هذا البند غير مسموح بالصرف له من الدرج");
    }
  }
  // Applies to finance roles too, since being free of the cap does not put cash in the treasury.
  guard_cash_balance(call, input.amount_piastres, "CASH");
  input.incurred_at = now_iso();
  std::string id = insert_expense(db, input, call.user().id, key, shift);
  record_audit(db, "DRAWER_PAYOUT", "expenses", id, call.user().id,
               {{"amountPiastres", input.amount_piastres},
                {"category", input.category},
                {"cashSessionId", *shift},
                {"description", input.description}});
  write.remember(db, id, call.user().id);
  tx.commit();
  return Reply{201,
               {{"id", id},
                {"amountEgp", egp(input.amount_piastres)},
                {"category", input.category},
                {"cashSessionId", *shift},
                {"alreadyProcessed", false}}};
}

}  // namespace

void register_drawer_payouts(Api& api) {
  api.get("/api/v1/settings/drawer-payouts", kDrawerPayout, [](Call& call) {
    return Reply{200, rules_json(load_rules(call.db()))};
  });
  api.put("/api/v1/settings/drawer-payouts", access::kAdmin, put_rules);
  api.post("/api/v1/drawer-payouts", kDrawerPayout, pay_out);
}

}  // namespace qimo
