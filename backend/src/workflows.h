// Production workflows: an ordered list of steps per product type.
#pragma once

#include <string>
#include <vector>

#include "api.h"

namespace qimo {

struct StepDraft {
  std::string name;
  std::string role;
};

std::string insert_workflow(Db& db, const std::string& name, const std::string& product_type,
                            const std::vector<StepDraft>& steps, const std::string& at);

void register_workflows(Api& api);

}  // namespace qimo
