/*
 * Turns a product's recipe into stock movements and into the cost figures read back from them. A
 * recipe is parsed from a request, stored as numbered lines, then multiplied by an order line's
 * pieces and size when that line consumes it. Recipe use and extra use both end in
 * write_consumption, so each movement is tied to its order line in the same way. Quantities are
 * integers in thousandths and money is integer piastres. The handlers that write open the
 * transaction themselves; the helpers they call rely on it.
 */
#include "recipes.h"

#include <cmath>

#include "catalog.h"
#include "changes.h"
#include "clock.h"
#include "decimal.h"
#include "finance.h"
#include "keys.h"
#include "production.h"

namespace qimo {

namespace {

// Prefix for errors about the materials list, as opposed to a field inside one entry.
const char* kRecipeLabel = "خامات المنتج";

// Writes thousandths as a decimal without trailing zeros: 2500 gives "2.5", 1000 gives "1" and
// -250 gives "-0.25". The sign is set aside first because -250 / 1000 is 0 and would lose its
// minus.
std::string scaled_text(std::int64_t scaled) {
  std::string sign = scaled < 0 ? "-" : "";
  std::int64_t value = scaled < 0 ? -scaled : scaled;
  std::string text = sign + std::to_string(value / 1000);
  std::int64_t fraction = value % 1000;
  // A nonzero fraction keeps at least one digit other than 0, so the trimming below stops before
  // it reaches the point.
  if (fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03lld", static_cast<long long>(fraction));
    std::string tail = digits;
    while (tail.back() == '0') tail.pop_back();
    text += tail;
  }
  return text;
}

// Cost of a quantity in thousandths at a unit cost, in piastres.
std::int64_t cost_of(std::int64_t quantity_scaled, std::int64_t unit_cost) {
  // The product is formed in 128 bits because it can outgrow 64 before the division. 2500
  // thousandths at 1999 piastres is 4,997,500 / 1000 = 4997.5, which becomes 4998.
  return divide_round_half_up(static_cast<__int128>(quantity_scaled) * unit_cost, 1000);
}

struct RecipeRow {
  std::string material_id;
  std::int64_t quantity_scaled;
  std::string basis;
};

// Collects the whole recipe before returning, so no query on it is still open while the caller
// writes movements.
std::vector<RecipeRow> recipe_of(Db& db, const std::string& product_id) {
  std::vector<RecipeRow> rows;
  auto stmt = db.query(
      "SELECT material_id, quantity_scaled, basis FROM product_materials WHERE product_id = ? "
      "ORDER BY line_no",
      product_id);
  while (stmt.step()) rows.push_back({stmt.text(0), stmt.i64(1), stmt.text(2)});
  return rows;
}

// What one recipe line of an order line takes, in thousandths: per piece, or
// per square metre of width × height ÷ 10,000, times the pieces.
std::int64_t consumed_quantity(const RecipeRow& row, const ConsumingLine& line) {
  // Both factors are in thousandths, so one division by 1000 leaves the result in thousandths:
  // 1500 per piece times 2000 (two pieces) gives 3000, or 3 units.
  long double amount = static_cast<long double>(row.quantity_scaled) * line.pieces_scaled / 1000.0L;
  // A line of 200 × 150 cm is 30,000 / 10,000 = 3 square metres, which turns the 3000 above into
  // 9000. A missing side counts as 0 and would consume nothing, which is why consume_recipe checks
  // the sizes first.
  if (row.basis == "SQUARE_METER") {
    amount *= static_cast<long double>(line.width_cm.value_or(0)) *
              static_cast<long double>(line.height_cm.value_or(0)) / 10000.0L;
  }
  // Written as a negated comparison so that NaN is refused too. The bound keeps llround within 64
  // bits.
  if (!(amount < 9e15L)) refuse(400, "كمية الخامة المستهلكة كبيرة جداً");
  return static_cast<std::int64_t>(std::llround(amount));
}

// Gives 0 when the query yields no price, so such a material is consumed at no cost.
std::int64_t latest_cost(Db& db, const std::string& material_id) {
  return db.scalar("SELECT latest_purchase_price_piastres FROM materials WHERE id = ?", material_id)
      .value_or(0);
}

// Takes a positive quantity and records it as a negative movement at the material's latest cost.
// The order line and the reason are added to that row by a second statement, so the caller needs a
// transaction to keep the two together.
std::string write_consumption(Db& db, const std::string& material_id, std::int64_t quantity,
                              const std::string& order_id, const std::optional<std::string>& job_id,
                              const std::string& item_id, const std::optional<std::string>& reason,
                              const std::string& user_id, const std::string& at) {
  std::string id = move_stock(db, material_id, "CONSUMED", -quantity, latest_cost(db, material_id),
                              order_id, job_id, user_id, at);
  db.run("UPDATE stock_movements SET order_item_id = ?, reason = ? WHERE id = ?", item_id, reason,
         id);
  return id;
}

}  // namespace

std::optional<std::vector<RecipeLine>> parse_recipe(Db& db, const json& body) {
  auto it = body.find("materials");
  // An absent or null list gives nullopt, while an empty array gives an empty recipe, so a caller
  // can tell "not sent" from "no materials".
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) refuse(400, std::string(kRecipeLabel) + ": يجب إرسال قائمة");
  if (it->size() > 50) refuse(400, std::string(kRecipeLabel) + ": عدد الخامات أكبر من المسموح");
  std::vector<RecipeLine> lines;
  for (size_t i = 0; i < it->size(); ++i) {
    const json& entry = (*it)[i];
    std::string where = " (الخامة " + std::to_string(i + 1) + ")";
    if (!entry.is_object()) refuse(400, std::string(kRecipeLabel) + ": بيانات غير صالحة" + where);
    try {
      RecipeLine line;
      line.material_id = field::text(entry, "materialId", "الخامة");
      line.quantity_scaled = field::quantity(entry, "quantity", "الكمية لكل وحدة", false);
      line.basis = field::code(entry, "basis", "أساس الحساب", {"PIECE", "SQUARE_METER"});
      if (!db.scalar("SELECT 1 FROM materials WHERE id = ?", line.material_id)) {
        refuse(400, "الخامة المختارة غير موجودة");
      }
      // The material and basis together must be unique. One material may appear twice, once per
      // piece and once per square metre.
      for (const auto& earlier : lines) {
        if (earlier.material_id == line.material_id && earlier.basis == line.basis) {
          refuse(400, "الخامة مكررة في خامات المنتج");
        }
      }
      lines.push_back(std::move(line));
    } catch (ApiError& error) {
      // Adds the entry's position, counted from 1, to whichever field or lookup error was raised,
      // then rethrows the same error with its status intact.
      error.message += where;
      throw;
    }
  }
  return lines;
}

// Replaces the stored recipe as a whole and numbers the lines from 1 in list order, the order in
// which they are read back. An empty list leaves the product without a recipe. The delete and the
// inserts open no transaction here, so the caller must hold one or a failure midway leaves a
// partial recipe.
void save_recipe(Db& db, const std::string& product_id, const std::vector<RecipeLine>& lines) {
  db.run("DELETE FROM product_materials WHERE product_id = ?", product_id);
  int line_no = 0;
  for (const auto& line : lines) {
    db.run(
        "INSERT INTO product_materials (product_id, line_no, material_id, quantity_scaled, basis) "
        "VALUES (?, ?, ?, ?, ?)",
        product_id, ++line_no, line.material_id, line.quantity_scaled, line.basis);
  }
}

// A product without a recipe has no key in the map. Each cost is for one unit of the basis, a
// piece or a square metre, at the material's latest price.
std::map<std::string, json> recipes_by_product(Db& db) {
  std::map<std::string, json> recipes;
  auto stmt = db.query(
      "SELECT r.product_id, r.material_id, m.name, m.unit_of_measure, r.quantity_scaled, r.basis, "
      "m.latest_purchase_price_piastres FROM product_materials r JOIN materials m ON m.id = "
      "r.material_id ORDER BY r.product_id, r.line_no");
  while (stmt.step()) {
    std::int64_t quantity = stmt.i64(4), unit_cost = stmt.i64(6);
    auto& list = recipes[stmt.text(0)];
    if (list.is_null()) list = json::array();
    list.push_back({{"materialId", stmt.text(1)},
                    {"materialName", stmt.text(2)},
                    {"unit", stmt.text(3)},
                    {"quantity", scaled_text(quantity)},
                    {"quantityScaled", quantity},
                    {"basis", stmt.text(5)},
                    {"unitCostPiastres", unit_cost},
                    {"costPiastres", cost_of(quantity, unit_cost)}});
  }
  return recipes;
}

// A line with both sides above zero passes without a query. Otherwise only a product with a
// SQUARE_METER line is refused, so goods counted by the piece need no size.
void check_recipe_sizes(Db& db, const std::string& product_id, const std::optional<double>& width,
                        const std::optional<double>& height, int line_no) {
  bool sized = width && height && *width > 0 && *height > 0;
  if (sized) return;
  if (db.scalar("SELECT 1 FROM product_materials WHERE product_id = ? AND basis = 'SQUARE_METER' "
                "LIMIT 1",
                product_id)) {
    refuse(400, "البند " + std::to_string(line_no) +
                    ": خامات هذا المنتج تُحسب بالمتر المربع؛ أدخل العرض والطول بالسنتيمتر");
  }
}

void consume_recipe(Db& db, const ConsumingLine& line, const std::string& user_id,
                    const std::string& at) {
  // Checked before the loop, so a line without its size is refused before it moves stock.
  check_recipe_sizes(db, line.product_id, line.width_cm, line.height_cm, line.line_no);
  for (const auto& row : recipe_of(db, line.product_id)) {
    std::int64_t quantity = consumed_quantity(row, line);
    // A tiny share can round to nothing: 1 thousandth per piece times 400 thousandths of a piece
    // is 0.4, which becomes 0 and writes no movement.
    if (quantity <= 0) continue;
    write_consumption(db, row.material_id, quantity, line.order_id, line.job_id, line.item_id,
                      std::nullopt, user_id, at);
  }
}

void consume_recipe_of_job(Db& db, const std::string& job_id, const std::string& user_id,
                           const std::string& at) {
  // The inner block ends the query before the movements are written; the values outlive it in
  // `line`.
  std::optional<ConsumingLine> line;
  {
    auto stmt = db.query(
        "SELECT j.order_id, i.id, i.product_id, i.width_cm, i.height_cm, i.quantity_scaled, "
        "i.line_no FROM production_jobs j JOIN order_items i ON i.id = j.order_item_id "
        "WHERE j.id = ?",
        job_id);
    // An unknown job, or an order line with no catalogue product, has no recipe to consume and is
    // passed over silently.
    if (!stmt.step() || stmt.is_null(2)) return;
    line = ConsumingLine{
        stmt.text(0),     stmt.text(1),     job_id,      stmt.text(2),
        stmt.opt_real(3), stmt.opt_real(4), stmt.i64(5), static_cast<int>(stmt.i64(6))};
  }
  consume_recipe(db, *line, user_id, at);
}

// Consumption is stored negative and costs a positive amount; a return is positive and costs a
// negative one. Adding 500 before a truncating division rounds properly only for amounts of zero
// or more, hence the two branches. 2500 thousandths at 333 piastres is 832.5, so consuming gives
// 833 and returning gives -833, and the pair cancels out.
const char* const kMovementCostSql =
    "(CASE WHEN s.quantity_scaled <= 0 THEN (-s.quantity_scaled * s.unit_cost_piastres + 500) / "
    "1000 ELSE -((s.quantity_scaled * s.unit_cost_piastres + 500) / 1000) END)";

json order_materials_json(Db& db, const std::string& order_id) {
  json list = json::array();
  // The sum is negated to show use as positive: -3000 consumed and 1000 returned list as 2000.
  auto stmt = db.query(
      std::string("SELECT m.id, m.name, m.unit_of_measure, -SUM(s.quantity_scaled), SUM(") +
          kMovementCostSql +
          ") FROM stock_movements s JOIN materials m ON m.id = s.material_id WHERE s.order_id = "
          "? AND s.kind IN ('CONSUMED', 'RETURNED') GROUP BY m.id, m.name, m.unit_of_measure "
          "ORDER BY m.name",
      order_id);
  while (stmt.step()) {
    std::int64_t quantity = stmt.i64(3);
    // A material returned in full is left off the list.
    if (quantity == 0) continue;
    std::int64_t cost = stmt.i64(4);
    list.push_back({{"materialId", stmt.text(0)},
                    {"materialName", stmt.text(1)},
                    {"unit", stmt.text(2)},
                    {"quantityScaled", quantity},
                    {"costEgp", egp(cost)},
                    {"costPiastres", cost}});
  }
  return list;
}

namespace {

struct JobRef {
  std::string id, order_id, item_id, status, order_status;
};

// Accepts either a job's id or its order line's id, and reads the order's status along with the
// job's because the handlers check both.
JobRef find_job(Db& db, const std::string& ref) {
  auto stmt = db.query(
      "SELECT j.id, j.order_id, j.order_item_id, j.status, o.status FROM production_jobs j "
      "JOIN orders o ON o.id = j.order_id WHERE j.id = ? OR j.order_item_id = ? LIMIT 1",
      ref, ref);
  if (!stmt.step()) refuse(404, "طلب الورشة غير موجود");
  return {stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4)};
}

// "صرف خامة إضافية": material taken for a job beyond its recipe, as waste
// (هالك) or extra use (إضافي), charged to the job's order.
Reply extra_material(Call& call) {
  Db& db = call.db();
  const json& body = call.body();
  std::string material_id = field::text(body, "materialId", "الخامة");
  std::int64_t quantity = field::quantity(body, "quantity", "الكمية", false);
  std::string reason = field::code(body, "reason", "السبب", {"WASTE", "EXTRA"});
  std::string notes = field::text_or(body, "notes", "");
  if (notes.size() > 500) refuse(400, "الملاحظات: 500 حرف على الأكثر");
  JobRef job = find_job(db, call.param(1));
  KeyedWrite write(key_field(body), "stock_movements",
                   {{"jobId", job.id},
                    {"materialId", material_id},
                    {"quantity", quantity},
                    {"reason", reason},
                    {"notes", notes}});
  Transaction tx(db);
  // Looked up before the order's status is checked, so a repeated request gets its first
  // movement's id with 200, even if the order has been cancelled since, and takes no stock again.
  if (auto earlier = write.earlier(db)) {
    return Reply{200, {{"jobId", job.id}, {"movementId", *earlier}, {"alreadyProcessed", true}}};
  }
  if (job.order_status == "CANCELLED") refuse(409, "لا يمكن صرف خامة لطلب ملغي");
  auto name = db.scalar_text("SELECT name FROM materials WHERE id = ?", material_id);
  if (!name) refuse(400, "الخامة المختارة غير موجودة");
  std::string now = now_iso();
  // Read before the movement and within the same transaction, for the cost shown in the reply.
  std::int64_t unit_cost = latest_cost(db, material_id);
  std::string movement_id = write_consumption(db, material_id, quantity, job.order_id, job.id,
                                              job.item_id, reason, call.user().id, now);
  record_audit(db, "EXTRA_MATERIAL", "production_jobs", job.id, call.user().id,
               {{"materialId", material_id},
                {"quantityScaled", quantity},
                {"reason", reason},
                {"notes", notes}});
  // Remembered before the commit, so the key and the movement are saved together or not at all.
  write.remember(db, movement_id, call.user().id);
  tx.commit();
  return Reply{201,
               {{"jobId", job.id},
                {"orderId", job.order_id},
                {"movementId", movement_id},
                {"materialName", *name},
                {"quantityScaled", quantity},
                {"reason", reason},
                {"costEgp", egp(cost_of(quantity, unit_cost))},
                {"alreadyProcessed", false}}};
}

// "إعادة التشغيل": a cancelled job starts over from its first step and takes
// its materials again; its order goes back into production.
Reply restart(Call& call) {
  Db& db = call.db();
  JobRef job = find_job(db, call.param(1));
  // Restarting takes the recipe's materials again, so a job that is still running or done must not
  // get through.
  if (job.status != "CANCELLED") refuse(409, "لا يُعاد تشغيل إلا طلب ورشة ملغي");
  if (job.order_status == "CANCELLED") refuse(409, "لا يمكن إعادة تشغيل بند من طلب ملغي");
  if (job.order_status == "DELIVERED") refuse(409, "تم تسليم هذا الطلب بالفعل");
  Transaction tx(db);
  std::string now = now_iso();
  // The reset and the new consumption share one transaction: if consuming is refused, for instance
  // for a missing size, the job stays cancelled.
  restart_job(db, job.id, now);
  consume_recipe_of_job(db, job.id, call.user().id, now);
  record_audit(db, "JOB_RESTARTED", "production_jobs", job.id, call.user().id, json::object());
  tx.commit();
  return Reply{200, production_job_json(db, job.id)};
}

// The materials the floor may take extra of: names and units only, no prices.
Reply floor_materials(Call& call) {
  json items = json::array();
  auto stmt = call.db().query(
      "SELECT id, name, unit_of_measure, current_quantity_scaled FROM materials ORDER BY name");
  while (stmt.step()) {
    items.push_back({{"id", stmt.text(0)},
                     {"name", stmt.text(1)},
                     {"unit_of_measure", stmt.text(2)},
                     {"current_quantity_scaled", stmt.i64(3)}});
  }
  return Reply{200, {{"items", std::move(items)}}};
}

}  // namespace

// The captured path segment is what the handlers read as param(1), so both job routes take a job
// id or an order line id.
void register_job_costing(Api& api) {
  api.get("/api/v1/production/materials", access::kProduction, floor_materials);
  api.post(R"(/api/v1/production/jobs/([^/]+)/materials)", access::kProduction, extra_material);
  api.post(R"(/api/v1/production/jobs/([^/]+)/restart)", access::kProductionLead, restart);
}

}  // namespace qimo
