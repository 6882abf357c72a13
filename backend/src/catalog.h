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

// Takes material out of stock for a job, at the material's latest price.
void consume_material(Db& db, const std::string& material_id, std::int64_t quantity_scaled,
                      const std::string& order_id, const std::string& job_id,
                      const std::string& at);
// A cancelled job's materials go back to stock or are written off as scrap.
void settle_job_materials(Db& db, const std::string& job_id, bool return_to_stock,
                          const std::string& user_id, const std::string& at);
// A deleted order's materials still held by its jobs go back to stock.
void return_order_materials(Db& db, const std::string& order_id, const std::string& user_id);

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
