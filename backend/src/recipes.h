// Job costing: the materials a catalogue product consumes (its recipe), what
// an order's lines consume when the order is recorded, extra material taken on
// the workshop floor (waste or extra use), and an order's material figures.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api.h"

namespace qimo {

struct RecipeLine {
  std::string material_id;
  std::int64_t quantity_scaled;  // thousandths per unit of basis
  std::string basis;             // PIECE or SQUARE_METER
};

// The `materials` list of a product write; nullopt when the body has none.
std::optional<std::vector<RecipeLine>> parse_recipe(Db& db, const json& body);
void save_recipe(Db& db, const std::string& product_id, const std::vector<RecipeLine>& lines);
// Every product's recipe as listed with the product, by product id.
std::map<std::string, json> recipes_by_product(Db& db);

// One order line as it consumes its product's recipe.
struct ConsumingLine {
  std::string order_id, item_id;
  std::optional<std::string> job_id;
  std::string product_id;
  std::optional<double> width_cm, height_cm;
  std::int64_t pieces_scaled;
  int line_no;
};
// Refuses (400) a line whose recipe counts by area when it has no size.
void check_recipe_sizes(Db& db, const std::string& product_id, const std::optional<double>& width,
                        const std::optional<double>& height, int line_no);
// Writes the line's consumption at each material's current unit cost.
void consume_recipe(Db& db, const ConsumingLine& line, const std::string& user_id,
                    const std::string& at);
// Consumes again the recipe of a job's line (a job started over).
void consume_recipe_of_job(Db& db, const std::string& job_id, const std::string& user_id,
                           const std::string& at);

// One stock movement's cost in piastres, rounded once (half away from zero),
// as an SQL expression over `stock_movements s`. Every figure that adds
// material costs (an order, a month) adds these, so they always agree.
extern const char* const kMovementCostSql;

// The materials an order consumed, net of returns: name, quantity, cost.
json order_materials_json(Db& db, const std::string& order_id);

// Extra use on the board's job card, and starting a cancelled job over.
void register_job_costing(Api& api);

}  // namespace qimo
