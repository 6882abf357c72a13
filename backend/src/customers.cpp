/*
 * Registers customers and lists them with the balance they owe. Reads go through one shared SELECT
 * and one row converter, so the list and the single lookup answer in the same shape. A
 * registration checks its key, inserts the customer with a change log entry, and remembers the key
 * before committing.
 */
#include "customers.h"

#include "changes.h"
#include "clock.h"
#include "finance.h"
#include "keys.h"
#include "statements.h"

namespace qimo {

namespace {
// Each customer with what they owe on their orders.
const std::string kColumns = "SELECT id, name, phone, address, created_at, " +
                             balance_owed_sql("customers.id") + " FROM customers";

// Reads by position, so it must follow the column order of kColumns; column 5 is the balance,
// answered both in piastres and as formatted text.
json row_json(const Stmt& stmt) {
  return {{"id", stmt.text(0)},
          {"name", stmt.text(1)},
          {"phone", stmt.text(2)},
          {"address", stmt.text(3)},
          {"createdAt", stmt.text(4)},
          {"balanceOwedPiastres", stmt.i64(5)},
          {"balanceOwedEgp", egp(stmt.i64(5))}};
}
}  // namespace

// Answers JSON null for an unknown id, which callers must test for.
json customer_json(Db& db, const std::string& id) {
  auto stmt = db.query(kColumns + " WHERE id = ?", id);
  if (!stmt.step()) return nullptr;
  return row_json(stmt);
}

// Opens no transaction itself; the caller's must cover both the row and its change log entry.
std::string insert_customer(Db& db, const std::string& name, const std::string& phone,
                            const std::string& address, const std::string& created_at) {
  std::string id = new_id();
  db.run("INSERT INTO customers (id, name, phone, address, created_at) VALUES (?, ?, ?, ?, ?)", id,
         name, phone, address, created_at);
  record_change(db, "customers", id, "INSERT");
  return id;
}

// Leaves out the id and creation time, which differ on each attempt, so a repeated registration
// yields equal content.
json customer_content(const std::string& name, const std::string& phone,
                      const std::string& address) {
  return {{"name", name}, {"phone", phone}, {"address", address}};
}

void register_customers(Api& api) {
  api.get(
      "/api/v1/customers", access::kCustomers,
      [](Call& call) {
        json items = json::array();
        auto stmt = call.db().query(kColumns + " ORDER BY created_at DESC, rowid DESC");
        while (stmt.step()) items.push_back(row_json(stmt));
        // Taken before the list is moved into the reply, after which its size could not be relied
        // on.
        auto count = items.size();
        return Reply{200, {{"items", std::move(items)}, {"total", count}}};
      },
      Reuse::kUntilNextWrite);

  api.post("/api/v1/customers", access::kCustomers, [](Call& call) {
    const json& body = call.body();
    std::string name = field::text(body, "name", "اسم العميل");
    std::string phone = field::text(body, "phone", "رقم الهاتف");
    std::string address = field::text_or(body, "address", "");
    // The order form sends a key, so a registration whose answer was lost is not repeated.
    KeyedWrite write(key_field(body), "customers", customer_content(name, phone, address));
    Db& db = call.db();
    Transaction tx(db);
    if (auto earlier = write.earlier(db)) {
      // The customer is read as it stands now; null means the remembered id no longer has a row.
      json customer = customer_json(db, *earlier);
      if (customer.is_null()) refuse(409, "تم تسجيل هذا العميل من قبل");
      return Reply{200, customer};
    }
    std::string id = insert_customer(db, name, phone, address, now_iso());
    write.remember(db, id, call.user().id);
    tx.commit();
    return Reply{201, customer_json(db, id)};
  });
}

}  // namespace qimo
