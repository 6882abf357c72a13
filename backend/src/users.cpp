/*
 * Lists, creates and edits user accounts and their roles, and gives other code the lookup and
 * insert functions behind those endpoints. Each endpoint that writes does so inside a transaction
 * that also records a change and an audit entry, so neither can be stored without the other.
 * Accounts are read back through user_json, which the audit snapshots are cut down from. An edit
 * is checked against the state it would leave behind, so that the system keeps an active
 * administrator.
 */
#include "users.h"

#include "auth.h"
#include "changes.h"
#include "clock.h"

namespace qimo {

namespace {

// Codes are compared after upper-casing, so an entry added here must be in upper case to be
// reachable.
const std::set<std::string> kRoleCodes = {"ADMIN",    "MANAGER", "CASHIER",
                                          "DESIGNER", "WORKER",  "ACCOUNTANT"};

// Reads the requested roles as upper-case codes and refuses an empty list. Duplicates are kept,
// since set_roles tolerates them.
std::vector<std::string> role_names(const json& body) {
  const json& list = field::array(body, "roleNames", "الدور والصلاحيات");
  std::vector<std::string> roles;
  for (const auto& item : list) {
    if (!item.is_string()) refuse(400, "الدور والصلاحيات: قيمة غير صالحة");
    std::string code = item.get<std::string>();
    // The cast matters because toupper is undefined for negative values, which bytes of non-ASCII
    // text can be where char is signed.
    for (auto& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!kRoleCodes.count(code)) refuse(400, "الدور \"" + item.get<std::string>() + "\" غير معروف");
    roles.push_back(code);
  }
  if (roles.empty()) refuse(400, "يرجى اختيار دور واحد على الأقل");
  return roles;
}

// Replaces the whole set of roles. Call it inside a transaction: a failure after the DELETE would
// otherwise leave the account with no roles. ON CONFLICT DO NOTHING lets a role listed twice pass
// without an error.
void set_roles(Db& db, const std::string& user_id, const std::vector<std::string>& roles) {
  db.run("DELETE FROM user_roles WHERE user_id = ?", user_id);
  for (const auto& role : roles) {
    db.run("INSERT INTO user_roles (user_id, role) VALUES (?, ?) ON CONFLICT DO NOTHING", user_id,
           role);
  }
}

// The length is counted in bytes, from 3 to 50 inclusive.
bool valid_username(const std::string& name) {
  if (name.size() < 3 || name.size() > 50) return false;
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '-')) return false;
  }
  return true;
}

// Leaves the given user out of the count, so zero means that nobody else could administer the
// system if this account lost the role or were disabled.
std::int64_t other_active_admins(Db& db, const std::string& user_id) {
  return db
      .scalar(
          "SELECT COUNT(*) FROM users u JOIN user_roles r ON r.user_id = u.id "
          "WHERE r.role = 'ADMIN' AND u.is_active = 1 AND u.id <> ?",
          user_id)
      .value_or(0);
}

// Refuses with 404 for an unknown id, and otherwise returns the id so that a handler can check and
// assign in one step.
std::string require_user(Db& db, const std::string& id) {
  if (!db.scalar("SELECT 1 FROM users WHERE id = ?", id)) refuse(404, "المستخدم غير موجود");
  return id;
}

// What the audit trail keeps of an account: never its password or hash.
json audited_user(Db& db, const std::string& id) {
  json user = user_json(db, id);
  return {{"username", user["username"]},  {"fullName", user["full_name"]},
          {"email", user["email"]},        {"phone", user["phone"]},
          {"isActive", user["is_active"]}, {"roles", user["roles"]}};
}

}  // namespace

std::set<std::string> user_roles(Db& db, const std::string& user_id) {
  std::set<std::string> roles;
  auto stmt = db.query("SELECT role FROM user_roles WHERE user_id = ? ORDER BY rowid", user_id);
  while (stmt.step()) roles.insert(stmt.text(0));
  return roles;
}

// Answers JSON null for an unknown id. The password hash is not selected, so it cannot reach an
// answer or the audit trail through here.
json user_json(Db& db, const std::string& user_id) {
  json roles = json::array();
  {
    // The inner block finishes this statement before the next query opens.
    auto stmt = db.query("SELECT role FROM user_roles WHERE user_id = ? ORDER BY rowid", user_id);
    while (stmt.step()) roles.push_back(stmt.text(0));
  }
  auto stmt = db.query(
      "SELECT id, username, full_name, email, phone, is_active, created_at, updated_at "
      "FROM users WHERE id = ?",
      user_id);
  if (!stmt.step()) return nullptr;
  // Keeps a missing email or phone as JSON null instead of turning it into text.
  auto opt = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.text(col)); };
  return {{"id", stmt.text(0)},
          {"username", stmt.text(1)},
          {"full_name", stmt.text(2)},
          {"email", opt(3)},
          {"phone", opt(4)},
          {"is_active", stmt.i64(5) == 1},
          {"roles", roles},
          {"created_at", stmt.text(6)},
          {"updated_at", stmt.text(7)}};
}

// Hashes the password but does not judge its strength or the username; the caller does that first.
// The account starts active, and one clock reading fills both timestamps.
std::string insert_user(Db& db, const NewUser& user) {
  std::string id = new_id();
  std::string now = now_iso();
  db.run(
      "INSERT INTO users (id, username, full_name, email, phone, password_hash, is_active, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)",
      id, user.username, user.full_name, user.email, user.phone, hash_password(user.password), now,
      now);
  set_roles(db, id, user.roles);
  record_change(db, "users", id, "INSERT");
  return id;
}

void register_users(Api& api) {
  api.get(
      "/api/v1/users", access::kAdmin,
      [](Call& call) {
        json items = json::array();
        std::vector<std::string> ids;
        {
          // The ids are collected first so that this statement is finished before user_json runs
          // its own queries for each account.
          auto stmt = call.db().query("SELECT id FROM users ORDER BY created_at, username");
          while (stmt.step()) ids.push_back(stmt.text(0));
        }
        for (const auto& id : ids) items.push_back(user_json(call.db(), id));
        // Taken before the move below: the braces are evaluated left to right, so calling size()
        // there would read a list already moved from.
        auto count = items.size();
        return Reply{200, {{"items", std::move(items)}, {"total", count}}};
      },
      Reuse::kUntilNextWrite);

  api.post("/api/v1/users", access::kAdmin, [](Call& call) {
    const json& body = call.body();
    NewUser user;
    user.username = field::text(body, "username", "اسم المستخدم");
    if (!valid_username(user.username)) {
      refuse(400,
             "اسم المستخدم يجب أن يكون من 3 إلى 50 حرفاً لاتينياً أو رقماً (مسموح _ . -) دون "
             "مسافات");
    }
    user.password = field::text(body, "password", "كلمة المرور");
    check_new_password(user.password);
    user.full_name = field::text(body, "fullName", "الاسم بالكامل");
    user.email = field::nullable_text(body, "email", "البريد الإلكتروني");
    user.phone = field::nullable_text(body, "phone", "رقم الهاتف");
    user.roles = role_names(body);

    Db& db = call.db();
    // Ignores letter case, so "Sara" is refused when "sara" exists.
    if (db.scalar("SELECT 1 FROM users WHERE lower(username) = lower(?)", user.username)) {
      refuse(409, "اسم المستخدم \"" + user.username + "\" مستخدم بالفعل");
    }
    Transaction tx(db);
    std::string id = insert_user(db, user);
    record_audit(db, "USER_CREATED", "users", id, call.user().id, audited_user(db, id));
    tx.commit();
    return Reply{201, user_json(db, id)};
  });

  api.patch(R"(/api/v1/users/([^/]+))", access::kAdmin, [](Call& call) {
    Db& db = call.db();
    std::string id = require_user(db, call.param(1));
    const json& body = call.body();
    Transaction tx(db);
    // Must be taken before the first UPDATE, or the audit entry would show the new values on both
    // sides.
    json before = audited_user(db, id);
    // Only members present in the body are written; an absent one leaves its column as it was.
    if (body.contains("fullName")) {
      db.run("UPDATE users SET full_name = ? WHERE id = ?",
             field::text(body, "fullName", "الاسم بالكامل"), id);
    }
    if (body.contains("email")) {
      db.run("UPDATE users SET email = ? WHERE id = ?",
             field::nullable_text(body, "email", "البريد الإلكتروني"), id);
    }
    if (body.contains("phone")) {
      db.run("UPDATE users SET phone = ? WHERE id = ?",
             field::nullable_text(body, "phone", "رقم الهاتف"), id);
    }
    // Roles and the active flag are parsed here but written only after the administrator check. An
    // empty optional means that the request leaves that part alone.
    std::optional<std::vector<std::string>> roles;
    if (body.contains("roleNames")) roles = role_names(body);
    std::optional<bool> active;
    if (body.contains("is_active")) active = field::boolean(body, "is_active", "حالة الحساب");

    // Together with stays_active this describes the account after the edit, taking the requested
    // value where there is one and the stored value otherwise.
    bool keeps_admin = roles ? std::find(roles->begin(), roles->end(), "ADMIN") != roles->end()
                             : user_roles(db, id).count("ADMIN") > 0;
    bool stays_active =
        active.value_or(db.scalar("SELECT is_active FROM users WHERE id = ?", id).value_or(0) == 1);
    // The only active administrator sending roleNames ["CASHIER"] has keeps_admin false, holds
    // ADMIN now and leaves a count of 0, so the edit gets 409. The refusal comes before the
    // commit, so the name and contact changes above are not committed either.
    if ((!keeps_admin || !stays_active) && user_roles(db, id).count("ADMIN") &&
        other_active_admins(db, id) == 0) {
      refuse(409, "لا يمكن تعطيل آخر مدير نظام أو سحب صلاحياته");
    }
    if (roles) set_roles(db, id, *roles);
    if (active) {
      db.run("UPDATE users SET is_active = ? WHERE id = ?", *active, id);
      // Disabling an account also closes its sessions, in the same transaction as the flag.
      if (!*active) close_sessions(db, id);
    }
    db.run("UPDATE users SET updated_at = ? WHERE id = ?", now_iso(), id);
    record_change(db, "users", id, "UPDATE");
    json after = audited_user(db, id);
    record_audit(db, "USER_UPDATED", "users", id, call.user().id,
                 {{"username", after["username"]}, {"before", before}, {"after", after}});
    tx.commit();
    return Reply{200, user_json(db, id)};
  });

  api.patch(R"(/api/v1/users/([^/]+)/password)", access::kAdmin, [](Call& call) {
    Db& db = call.db();
    std::string id = require_user(db, call.param(1));
    std::string password = field::text(call.body(), "newPassword", "كلمة المرور الجديدة");
    check_new_password(password);
    // Hashed before the transaction opens, so the transaction does not span that work.
    std::string hash = hash_password(password);
    Transaction tx(db);
    db.run("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?", hash, now_iso(), id);
    // Other devices signed in as this user must sign in again.
    close_sessions(db, id, id == call.user().id ? call.bearer_token() : std::string());
    record_change(db, "users", id, "UPDATE");
    // Records whose password changed and who changed it, without the password or its hash.
    record_audit(db, "USER_PASSWORD_CHANGED", "users", id, call.user().id,
                 {{"username", audited_user(db, id)["username"]}});
    tx.commit();
    return Reply{200, {{"message", "تم تغيير كلمة المرور بنجاح"}}};
  });
}

}  // namespace qimo
