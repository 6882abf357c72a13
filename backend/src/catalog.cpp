/*
 * Serves the catalogue's materials and products and keeps the stock ledger that production draws
 * on. move_stock writes a stock_movements row and, unless told otherwise, adds its signed quantity
 * to the material, so that ledger and quantity on hand agree. Consumption is posted as a negative
 * row; settling a job or an order posts what it still holds as positive rows, which bring its sum
 * to zero. The stock functions open no transaction themselves, so a caller must hold one for the
 * rows and quantities to change together.
 */
#include "catalog.h"

#include <map>

#include "changes.h"
#include "clock.h"
#include "recipes.h"

namespace qimo {

namespace {

// The add form's unit codes, stored as the codes the materials list labels.
std::string stored_unit(const std::string& code) {
  // Several codes may share a stored one: SQUARE_METER and SQM both give SQM, PACK and ROLL both
  // give ROLL. The stored codes map to themselves, so they are accepted as input too.
  static const std::map<std::string, std::string> kUnits = {
      {"PIECE", "PIECE"}, {"SQUARE_METER", "SQM"}, {"SQM", "SQM"},
      {"METER", "METER"}, {"KILOGRAM", "KG"},      {"KG", "KG"},
      {"PACK", "ROLL"},   {"ROLL", "ROLL"}};
  auto it = kUnits.find(code);
  if (it == kUnits.end()) refuse(400, "وحدة القياس \"" + code + "\" غير معروفة");
  return it->second;
}

const std::initializer_list<const char*> kDefaultUnits = {"قطعة", "متر مربع", "متر طولي", "طقم",
                                                          "علبة"};

// Ends after the join so that callers can append WHERE or ORDER BY. material_json reads the
// columns by position, so the two must change together. The LEFT JOIN keeps a material whose
// category row is missing, with a null category name.
const char* kMaterialSelect =
    "SELECT m.id, m.name, m.category_id, c.name, m.unit_of_measure, m.current_quantity_scaled, "
    "m.latest_purchase_price_piastres, m.minimum_stock_threshold_scaled, m.supplier_name, "
    "m.created_at FROM materials m LEFT JOIN material_categories c ON c.id = m.category_id";

json material_json(const Stmt& stmt) {
  auto text = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.text(col)); };
  // Stock exactly at the threshold already counts as low: 5000 on hand with a threshold of 5000 is
  // flagged, 5001 is not.
  std::int64_t current = stmt.i64(5), threshold = stmt.i64(7);
  return {{"id", stmt.text(0)},
          {"name", stmt.text(1)},
          {"category_id", stmt.text(2)},
          {"category_name", text(3)},
          {"unit_of_measure", stmt.text(4)},
          {"current_quantity_scaled", current},
          {"latest_purchase_price_piastres", stmt.i64(6)},
          {"minimum_stock_threshold_scaled", threshold},
          {"supplier_name", text(8)},
          {"is_low_stock", current <= threshold},
          {"created_at", stmt.text(9)}};
}

// Read by position in product_json, so a new column goes at the end or shifts the indexes there. A
// product without a workflow is kept, with null workflow name and type.
const char* kProductSelect =
    "SELECT p.id, p.name, p.code, p.workflow_id, w.name, w.product_type, p.default_unit, "
    "p.is_active, p.created_at, p.updated_at, p.default_price_piastres FROM products p "
    "LEFT JOIN workflows w ON w.id = p.workflow_id";

json product_json(const Stmt& stmt) {
  auto text = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.text(col)); };
  json price = stmt.is_null(10) ? json(nullptr) : json(stmt.i64(10));
  return {{"id", stmt.text(0)},
          {"name", stmt.text(1)},
          {"code", text(2)},
          {"workflow_id", text(3)},
          {"workflow_name", text(4)},
          {"product_type", text(5)},
          {"default_unit", stmt.text(6)},
          {"is_active", stmt.i64(7) == 1},
          {"created_at", stmt.text(8)},
          {"updated_at", stmt.text(9)},
          {"default_price_piastres", price}};
}

// The optional product code: trimmed, empty meaning none, and unique across the
// catalogue (order lines and the workshop board find the product by it).
std::optional<std::string> product_code(Db& db, const json& body, const std::string& own_id) {
  auto code = field::nullable_text(body, "code", "رمز المنتج");
  if (!code) return std::nullopt;
  auto first = code->find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  // Takes the part between the first and last characters that are neither space nor tab: in " A-1
  // " these are at 1 and 3, so 3 characters are kept.
  std::string trimmed = code->substr(first, code->find_last_not_of(" \t") - first + 1);
  if (trimmed.size() > 40) refuse(400, "رمز المنتج: 40 حرفاً على الأكثر");
  // own_id leaves the product being edited out of the search; without it, saving a product with
  // its code unchanged would be refused as a duplicate of itself.
  if (db.scalar("SELECT 1 FROM products WHERE code = ? AND id <> ?", trimmed, own_id)) {
    refuse(409, "رمز المنتج \"" + trimmed + "\" مستخدم لمنتج آخر");
  }
  return trimmed;
}

// The default unit price: "default_price" in pounds as typed (as every amount
// the client sends) or "default_price_piastres" as an integer; null or an
// empty text clears it.
std::optional<std::int64_t> product_price(const json& body) {
  // When both fields are sent, default_price decides and the piastres field is not looked at, even
  // if default_price is null and clears the price.
  auto pounds = body.find("default_price");
  if (pounds != body.end()) {
    bool empty = pounds->is_string() && pounds->get<std::string>().empty();
    if (pounds->is_null() || empty) return std::nullopt;
    return field::money(body, "default_price", "سعر البيع الافتراضي", true);
  }
  auto piastres = body.find("default_price_piastres");
  if (piastres == body.end() || piastres->is_null()) return std::nullopt;
  if (!piastres->is_number_integer() || piastres->get<std::int64_t>() < 0) {
    refuse(400, "سعر البيع الافتراضي: قيمة غير صالحة");
  }
  return piastres->get<std::int64_t>();
}

// product_price answers nothing both for a price that was cleared and for one that was not sent.
// The PATCH handler asks here first, so that an edit of the name alone does not wipe the price.
bool has_price(const json& body) {
  return body.contains("default_price") || body.contains("default_price_piastres");
}

// Each product with the materials it consumes (`materials`, empty when none).
void attach_recipes(Db& db, json& products) {
  // Loads the recipes of all products at once and matches them by id, which spares a query for
  // each product in the list.
  auto recipes = recipes_by_product(db);
  for (auto& product : products) {
    auto it = recipes.find(product["id"].get<std::string>());
    product["materials"] = it == recipes.end() ? json::array() : it->second;
  }
}

json product_by_id(Db& db, const std::string& id) {
  // A list of one, so that attach_recipes serves the single product and the full list alike. An
  // unknown id gives a JSON null.
  json list = json::array();
  {
    auto stmt = db.query(std::string(kProductSelect) + " WHERE p.id = ?", id);
    if (!stmt.step()) return nullptr;
    list.push_back(product_json(stmt));
  }
  attach_recipes(db, list);
  return list[0];
}

std::optional<std::string> workflow_ref(Db& db, const json& body) {
  auto it = body.find("workflow_id");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) refuse(400, "مسار الإنتاج: قيمة غير صالحة");
  std::string id = it->get<std::string>();
  if (id.empty()) return std::nullopt;
  if (!db.scalar("SELECT 1 FROM workflows WHERE id = ?", id)) {
    refuse(400, "مسار الإنتاج المختار غير موجود");
  }
  return id;
}

struct Held {
  std::string material_id;
  std::int64_t quantity;   // still out of stock for the job or order
  std::int64_t unit_cost;  // cost per unit when it was taken
};

// What a job (or every job of an order) took from stock by its recipe and
// still holds. Waste and extra use recorded on the floor were really spent:
// they never go back to stock and stay a cost of the order.
std::vector<Held> held_materials(Db& db, const char* column, const std::string& id) {
  // CONSUMED rows are negative, RETURNED and SCRAPPED ones positive, so the negated sum is what is
  // still held: -300 consumed and +100 returned leave 200. Rows with a reason are left out.
  // Grouping by unit cost lets each part go back at the cost it was taken at. The column name is
  // spliced into the SQL, so it must remain a fixed name from the callers and never input.
  std::string sql = std::string(
                        "SELECT material_id, -SUM(quantity_scaled), unit_cost_piastres "
                        "FROM stock_movements WHERE ") +
                    column +
                    " = ? AND kind IN ('CONSUMED', 'RETURNED', 'SCRAPPED') AND reason IS NULL "
                    "GROUP BY material_id, unit_cost_piastres";
  std::vector<Held> held;
  auto stmt = db.query(sql, id);
  while (stmt.step()) {
    // A group already settled sums to 0 and is skipped, which makes settling the same job twice
    // harmless. The rows are gathered first because the callers insert into the same table as they
    // go through them.
    if (stmt.i64(1) > 0) held.push_back({stmt.text(0), stmt.i64(1), stmt.i64(2)});
  }
  return held;
}

}  // namespace

std::string move_stock(Db& db, const std::string& material_id, const std::string& kind,
                       std::int64_t quantity, std::int64_t unit_cost,
                       const std::optional<std::string>& order_id,
                       const std::optional<std::string>& job_id, const std::string& user_id,
                       const std::string& at, bool changes_stock) {
  // The quantity is signed, negative for what leaves the stock and positive for what comes in, and
  // the same value goes to the ledger row and to the material. With changes_stock false the row is
  // written alone, as for scrap, whose material left the stock when it was consumed.
  std::string id = new_id();
  db.run(
      "INSERT INTO stock_movements (id, material_id, kind, quantity_scaled, unit_cost_piastres, "
      "order_id, job_id, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      id, material_id, kind, quantity, unit_cost, order_id, job_id, user_id, at);
  if (changes_stock) {
    db.run(
        "UPDATE materials SET current_quantity_scaled = current_quantity_scaled + ? WHERE id = ?",
        quantity, material_id);
    record_change(db, "materials", material_id, "UPDATE");
  }
  return id;
}

std::string insert_material(Db& db, const MaterialInput& input, const std::string& user_id,
                            const std::string& at) {
  std::string id = new_id();
  // Starts at 0 whatever the initial quantity, which arrives through the RECEIVED movement below.
  // Writing it here as well would count it twice: 500 received would show as 1000.
  db.run(
      "INSERT INTO materials (id, name, category_id, unit_of_measure, current_quantity_scaled, "
      "latest_purchase_price_piastres, minimum_stock_threshold_scaled, supplier_name, created_at) "
      "VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?)",
      id, input.name, input.category_id, input.unit, input.price_piastres, input.threshold_scaled,
      input.supplier, at);
  record_change(db, "materials", id, "INSERT");
  if (input.initial_quantity_scaled > 0) {
    move_stock(db, id, "RECEIVED", input.initial_quantity_scaled, input.price_piastres,
               std::nullopt, std::nullopt, user_id, at);
  }
  return id;
}

void consume_material(Db& db, const std::string& material_id, std::int64_t quantity_scaled,
                      const std::string& order_id, const std::string& job_id,
                      const std::string& at) {
  // The latest purchase price is copied into the movement, so a later price change does not alter
  // what this job cost. The caller passes a positive quantity and the sign is turned here.
  auto cost =
      db.scalar("SELECT latest_purchase_price_piastres FROM materials WHERE id = ?", material_id)
          .value_or(0);
  move_stock(db, material_id, "CONSUMED", -quantity_scaled, cost, order_id, job_id, "", at);
}

void settle_job_materials(Db& db, const std::string& job_id, bool return_to_stock,
                          const std::string& user_id, const std::string& at) {
  // The settling rows name the order as well as the job, so a later sum over the whole order sees
  // them and does not return the same material again.
  auto order_id = db.scalar_text("SELECT order_id FROM production_jobs WHERE id = ?", job_id);
  // A job that consumed 300 gets a RETURNED row of +300 and the material regains 300; as scrap it
  // gets a SCRAPPED row of +300 and the stock stays put. Either way the job's sum becomes 0, and a
  // second call finds nothing to settle.
  for (const auto& held : held_materials(db, "job_id", job_id)) {
    // Scrap leaves the stock as it is and only marks the quantity as written off.
    move_stock(db, held.material_id, return_to_stock ? "RETURNED" : "SCRAPPED", held.quantity,
               held.unit_cost, order_id, job_id, user_id, at, return_to_stock);
  }
}

void settle_order_materials(Db& db, const std::string& order_id, bool return_to_stock,
                            const std::string& user_id, const std::string& at) {
  // Sums over all jobs of the order, less what was settled job by job. The new rows name no job,
  // since one group may combine several jobs that took the material at the same cost.
  for (const auto& held : held_materials(db, "order_id", order_id)) {
    move_stock(db, held.material_id, return_to_stock ? "RETURNED" : "SCRAPPED", held.quantity,
               held.unit_cost, order_id, std::nullopt, user_id, at, return_to_stock);
  }
}

void remove_order_movements(Db& db, const std::string& order_id) {
  std::vector<std::pair<std::string, std::int64_t>> changed;
  {
    // Finds the order's net effect on each material. SCRAPPED rows are left out because they never
    // changed the quantity; any other kind written without changing the stock would have to be
    // excluded here too.
    auto stmt = db.query(
        "SELECT material_id, SUM(quantity_scaled) FROM stock_movements WHERE order_id = ? AND "
        "kind <> 'SCRAPPED' GROUP BY material_id",
        order_id);
    while (stmt.step()) changed.emplace_back(stmt.text(0), stmt.i64(1));
  }
  for (const auto& [material_id, quantity] : changed) {
    // Subtracting the net effect undoes it: -300 consumed and +100 returned sum to -200, so 200
    // goes back to the stock.
    db.run(
        "UPDATE materials SET current_quantity_scaled = current_quantity_scaled - ? WHERE id = ?",
        quantity, material_id);
    record_change(db, "materials", material_id, "UPDATE");
  }
  // Comes last, since the sums above are read from these rows. Here the SCRAPPED ones go as well.
  db.run("DELETE FROM stock_movements WHERE order_id = ?", order_id);
}

std::string insert_product(Db& db, const ProductInput& input, const std::string& at) {
  std::string id = new_id();
  db.run(
      "INSERT INTO products (id, name, code, workflow_id, default_unit, default_price_piastres, "
      "is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)",
      id, input.name, input.code, input.workflow_id, input.default_unit,
      input.default_price_piastres, at, at);
  record_change(db, "products", id, "INSERT");
  return id;
}

void register_catalog(Api& api) {
  api.get(
      "/api/v1/inventory/materials", access::kInventory,
      [](Call& call) {
        json items = json::array();
        // The rowid settles the order of materials that share a creation time, so the list does
        // not shuffle between readings.
        auto stmt =
            call.db().query(std::string(kMaterialSelect) + " ORDER BY m.created_at, m.rowid");
        while (stmt.step()) items.push_back(material_json(stmt));
        auto count = items.size();
        return Reply{200, {{"items", std::move(items)}, {"total", count}}};
      },
      Reuse::kUntilNextWrite);

  api.post("/api/v1/inventory/materials", access::kInventory, [](Call& call) {
    const json& body = call.body();
    Db& db = call.db();
    MaterialInput input;
    input.name = field::text(body, "name", "اسم الخامة");
    input.category_id = field::text_or(body, "categoryId", kDefaultCategoryId);
    if (!db.scalar("SELECT 1 FROM material_categories WHERE id = ?", input.category_id)) {
      refuse(400, "تصنيف الخامة غير موجود");
    }
    auto unit = body.find("unitOfMeasure");
    if (unit == body.end() || !unit->is_string()) refuse(400, "وحدة القياس: هذا الحقل مطلوب");
    input.unit = stored_unit(unit->get<std::string>());
    input.price_piastres = field::money(body, "latestPurchasePrice", "آخر سعر شراء", true);
    input.initial_quantity_scaled =
        body.contains("initialQuantity") && !body["initialQuantity"].is_null()
            ? field::quantity(body, "initialQuantity", "الكمية المستلمة الأولية", true)
            : 0;
    input.threshold_scaled =
        body.contains("minimumStockThreshold") && !body["minimumStockThreshold"].is_null()
            ? field::quantity(body, "minimumStockThreshold", "حد التنبيه", true)
            : 0;
    input.supplier = field::nullable_text(body, "supplierName", "اسم المورد");
    // Holds the material and its first receipt together, so that a failure between them cannot
    // leave a material without the stock entered for it.
    Transaction tx(db);
    std::string id = insert_material(db, input, call.user().id, now_iso());
    tx.commit();
    auto stmt = db.query(std::string(kMaterialSelect) + " WHERE m.id = ?", id);
    stmt.step();
    return Reply{201, material_json(stmt)};
  });

  api.get(
      "/api/v1/products", access::kCatalogueRead,
      [](Call& call) {
        // Inactive products are shown for the exact text "true"; any other value, or none, lists
        // the active ones.
        bool all = call.query("includeInactive").value_or("") == "true";
        json items = json::array();
        auto stmt =
            call.db().query(std::string(kProductSelect) + (all ? "" : " WHERE p.is_active = 1") +
                            " ORDER BY p.created_at, p.rowid");
        while (stmt.step()) items.push_back(product_json(stmt));
        attach_recipes(call.db(), items);
        return Reply{200, std::move(items)};
      },
      Reuse::kUntilNextWrite);

  api.post("/api/v1/products", access::kInventory, [](Call& call) {
    const json& body = call.body();
    Db& db = call.db();
    ProductInput input;
    input.name = field::text(body, "name", "اسم المنتج / الخدمة");
    input.workflow_id = workflow_ref(db, body);
    // Left out or null, the unit keeps the value ProductInput starts with.
    if (body.contains("default_unit") && !body["default_unit"].is_null()) {
      input.default_unit =
          field::code(body, "default_unit", "وحدة القياس الافتراضية", kDefaultUnits);
    }
    input.code = product_code(db, body, "");
    input.default_price_piastres = product_price(body);
    auto recipe = parse_recipe(db, body);
    // The recipe is parsed before this point, so a refused recipe leaves no product behind, and
    // the product and its recipe are then stored together.
    Transaction tx(db);
    std::string id = insert_product(db, input, now_iso());
    if (recipe) save_recipe(db, id, *recipe);
    tx.commit();
    return Reply{201, product_by_id(db, id)};
  });

  api.patch(R"(/api/v1/products/([^/]+))", access::kInventory, [](Call& call) {
    Db& db = call.db();
    std::string id = call.param(1);
    if (!db.scalar("SELECT 1 FROM products WHERE id = ?", id)) refuse(404, "المنتج غير موجود");
    const json& body = call.body();
    bool any = false;
    // The fields are checked one by one between the updates, so a later field may be refused after
    // an earlier one was written. One transaction around them all means that commit is not reached
    // and no half of the edit is kept.
    Transaction tx(db);
    if (body.contains("name")) {
      db.run("UPDATE products SET name = ? WHERE id = ?",
             field::text(body, "name", "اسم المنتج / الخدمة"), id);
      any = true;
    }
    if (body.contains("workflow_id")) {
      // A null or empty workflow_id is a valid edit that detaches the product from its workflow;
      // leaving the field out keeps the current one.
      db.run("UPDATE products SET workflow_id = ? WHERE id = ?", workflow_ref(db, body), id);
      any = true;
    }
    if (body.contains("default_unit")) {
      db.run("UPDATE products SET default_unit = ? WHERE id = ?",
             field::code(body, "default_unit", "وحدة القياس الافتراضية", kDefaultUnits), id);
      any = true;
    }
    if (body.contains("code")) {
      db.run("UPDATE products SET code = ? WHERE id = ?", product_code(db, body, id), id);
      any = true;
    }
    if (has_price(body)) {
      db.run("UPDATE products SET default_price_piastres = ? WHERE id = ?", product_price(body),
             id);
      any = true;
    }
    if (body.contains("is_active")) {
      db.run("UPDATE products SET is_active = ? WHERE id = ?",
             field::boolean(body, "is_active", "حالة المنتج"), id);
      any = true;
    }
    if (auto recipe = parse_recipe(db, body)) {
      save_recipe(db, id, *recipe);
      any = true;
    }
    // Tested before updated_at is touched, so a body with no known field neither dates the product
    // anew nor records a change.
    if (!any) refuse(400, "لا توجد بيانات لتعديلها");
    db.run("UPDATE products SET updated_at = ? WHERE id = ?", now_iso(), id);
    record_change(db, "products", id, "UPDATE");
    tx.commit();
    return Reply{200, product_by_id(db, id)};
  });

  api.del(R"(/api/v1/products/([^/]+))", access::kInventory, [](Call& call) {
    Db& db = call.db();
    std::string id = call.param(1);
    // Read before the row goes, because the audit entry and the answer both quote the name.
    auto name = db.scalar_text("SELECT name FROM products WHERE id = ?", id);
    if (!name) refuse(404, "المنتج غير موجود");
    // Recorded orders still point at the product, so it can be deleted only while no order line
    // uses it; the message suggests disabling it instead.
    if (db.scalar("SELECT 1 FROM order_items WHERE product_id = ? LIMIT 1", id)) {
      refuse(409, "لا يمكن حذف منتج مستخدم في طلبات مسجلة؛ يمكنك تعطيله بدلاً من ذلك");
    }
    Transaction tx(db);
    db.run("DELETE FROM products WHERE id = ?", id);
    record_change(db, "products", id, "DELETE");
    record_audit(db, "PRODUCT_DELETED", "products", id, call.user().id, {{"name", *name}});
    tx.commit();
    return Reply{200, {{"id", id}, {"message", "تم حذف المنتج \"" + *name + "\" بنجاح"}}};
  });
}

}  // namespace qimo
