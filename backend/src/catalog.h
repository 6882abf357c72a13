// Materials with their stock movements, and the catalogue of products sold.
#pragma once

#include <string>

#include "api.h"

namespace qimo {

inline const char* kDefaultCategoryId = "018f3a5b-7c1d-7200-8001-000000000001";

struct MaterialInput {
  std::string name;
  std::string category_id = kDefaultCategoryId;
  std::string unit;  // stored code: PIECE, SQM, METER, KG, ROLL
  std::int64_t price_piastres = 0;
  std::int64_t initial_quantity_scaled = 0;
  std::int64_t threshold_scaled = 0;
  std::optional<std::string> supplier;
};
std::string insert_material(Db& db, const MaterialInput& input, const std::string& user_id,
                            const std::string& at);

// Writes one stock movement (quantity signed: what the stock changes by, unit
// cost kept on it) and, unless it only marks a write-off, moves the stock.
// Answers the movement's id.
std::string move_stock(Db& db, const std::string& material_id, const std::string& kind,
                       std::int64_t quantity, std::int64_t unit_cost,
                       const std::optional<std::string>& order_id,
                       const std::optional<std::string>& job_id, const std::string& user_id,
                       const std::string& at, bool changes_stock = true);

// Takes material out of stock for a job, at the material's latest price.
void consume_material(Db& db, const std::string& material_id, std::int64_t quantity_scaled,
                      const std::string& order_id, const std::string& job_id,
                      const std::string& at);
// A cancelled job's materials go back to stock or are written off as scrap.
void settle_job_materials(Db& db, const std::string& job_id, bool return_to_stock,
                          const std::string& user_id, const std::string& at);
// A cancelled order's materials still held go back to stock or are written off.
void settle_order_materials(Db& db, const std::string& order_id, bool return_to_stock,
                            const std::string& user_id, const std::string& at);
// A deleted order's movements are taken back as if they never were: the stock
// they changed is restored and no month's cost keeps a trace of them.
void remove_order_movements(Db& db, const std::string& order_id);

struct ProductInput {
  std::string name;
  std::optional<std::string> code;
  std::optional<std::string> workflow_id;
  std::string default_unit = "قطعة";
  std::optional<std::int64_t> default_price_piastres;
};
std::string insert_product(Db& db, const ProductInput& input, const std::string& at);

void register_catalog(Api& api);

}  // namespace qimo
