// The customer register.
#pragma once

#include "api.h"

namespace qimo {

json customer_json(Db& db, const std::string& id);
// Inserts a customer (inside the caller's transaction); answers its id.
std::string insert_customer(Db& db, const std::string& name, const std::string& phone,
                            const std::string& address, const std::string& created_at);

// What a customer's idempotency key is bound to.
json customer_content(const std::string& name, const std::string& phone,
                      const std::string& address);

void register_customers(Api& api);

}  // namespace qimo
