// User accounts and their roles.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "api.h"

namespace qimo {

std::set<std::string> user_roles(Db& db, const std::string& user_id);
json user_json(Db& db, const std::string& user_id);

struct NewUser {
  std::string username;
  std::string password;
  std::string full_name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::vector<std::string> roles;
};
// Inserts the account (inside the caller's transaction); answers its id.
std::string insert_user(Db& db, const NewUser& user);

void register_users(Api& api);

}  // namespace qimo
