// Who may call what: every endpoint of the service against the roles that list
// its screen in the client's sidebar, or that the client offers the action to.
// Both tables are read from the web client's own files, so a screen and the
// service cannot drift apart; every route the service registers must have a
// row here, so a new endpoint cannot slip past the check.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "endpoints.h"
#include "service.h"

namespace qimo::test {
namespace {

using Roles = std::set<std::string>;

const std::vector<std::string> kEveryRole = {"ADMIN",  "CASHIER",  "MANAGER",
                                             "WORKER", "DESIGNER", "ACCOUNTANT"};

// Roles per name in one of the web client's role tables.
std::map<std::string, Roles> role_table(const char* path) {
  std::ifstream in(path);
  json table = json::parse(in);
  std::map<std::string, Roles> named;
  for (const auto& [name, roles] : table.items()) named[name] = roles.get<Roles>();
  return named;
}

// Who may call a group of endpoints. Most groups are a sidebar section; the
// others are named here with the reason they differ.
struct Group {
  bool is_public = false;
  Roles roles;  // empty: anyone signed in
};

std::map<std::string, Group> groups() {
  std::map<std::string, Group> groups;
  // The sidebar's sections, as the web client lists them.
  for (auto& [section, roles] : role_table(QIMO_SECTION_ROLES)) groups[section] = {false, roles};
  groups["public"] = {true, {}};
  // Read by every screen (the dashboard's summary, the board's order lines, the sync
  // engine), so any signed-in user.
  groups["signedIn"] = {false, {}};
  // The order form offers the active catalogue, so order takers read products too.
  Roles catalogue = groups.at("inventory").roles;
  catalogue.merge(Roles(groups.at("orders").roles));
  groups["catalogueRead"] = {false, catalogue};
  // Actions the screens offer only to some roles of their section (deleting an
  // order, cancelling a whole job), as the web client's ability table names them.
  for (auto& [ability, roles] : role_table(QIMO_ABILITIES)) groups[ability] = {false, roles};
  // The manager opens the administration section for its audit log alone; the
  // section's other calls are the admin's.
  groups["admin"] = groups.at("administer");
  return groups;
}

struct Row {
  std::string method;
  std::string pattern;  // as registered
  std::string path;     // a request path matching it
  std::string group;
};

// Every endpoint, reads and writes.
const std::vector<Row> kRoutes = {
    {"POST", "/api/v1/auth/login", "/api/v1/auth/login", "public"},
    {"POST", "/api/v1/auth/logout", "/api/v1/auth/logout", "signedIn"},
    {"POST", "/api/v1/sync/push", "/api/v1/sync/push", "signedIn"},
    {"POST", "/api/v1/sync/pull", "/api/v1/sync/pull", "signedIn"},
    {"GET", "/api/v1/customers", "/api/v1/customers", "customers"},
    {"POST", "/api/v1/customers", "/api/v1/customers", "customers"},
    {"GET", "/api/v1/orders", "/api/v1/orders", "signedIn"},
    {"GET", R"(/api/v1/orders/([^/]+))", "/api/v1/orders/unknown", "signedIn"},
    {"POST", "/api/v1/orders", "/api/v1/orders", "orders"},
    {"POST", R"(/api/v1/orders/([^/]+)/cancel)", "/api/v1/orders/unknown/cancel", "orders"},
    {"DELETE", R"(/api/v1/orders/([^/]+))", "/api/v1/orders/unknown", "deleteOrder"},
    {"POST", R"(/api/v1/orders/([^/]+)/payments)", "/api/v1/orders/unknown/payments", "orders"},
    {"POST", R"(/api/v1/orders/([^/]+)/deliver)", "/api/v1/orders/unknown/deliver", "orders"},
    {"GET", "/api/v1/production/jobs", "/api/v1/production/jobs", "production"},
    {"GET", R"(/api/v1/production/jobs/([^/]+))", "/api/v1/production/jobs/unknown", "production"},
    {"PATCH", "/api/v1/production/steps/transition", "/api/v1/production/steps/transition",
     "production"},
    {"POST", R"(/api/v1/production/jobs/([^/]+)/cancel)", "/api/v1/production/jobs/unknown/cancel",
     "cancelJob"},
    // Extra material taken on the floor, the names it picks from, and a job started over
    // (by those who may cancel one).
    {"POST", R"(/api/v1/production/jobs/([^/]+)/materials)",
     "/api/v1/production/jobs/unknown/materials", "production"},
    {"GET", "/api/v1/production/materials", "/api/v1/production/materials", "production"},
    {"POST", R"(/api/v1/production/jobs/([^/]+)/restart)",
     "/api/v1/production/jobs/unknown/restart", "cancelJob"},
    {"GET", "/api/v1/inventory/materials", "/api/v1/inventory/materials", "inventory"},
    {"POST", "/api/v1/inventory/materials", "/api/v1/inventory/materials", "inventory"},
    {"GET", "/api/v1/products", "/api/v1/products", "catalogueRead"},
    {"POST", "/api/v1/products", "/api/v1/products", "inventory"},
    {"PATCH", R"(/api/v1/products/([^/]+))", "/api/v1/products/unknown", "inventory"},
    {"DELETE", R"(/api/v1/products/([^/]+))", "/api/v1/products/unknown", "inventory"},
    // The catalogue's product form picks a workflow; the admin screen edits them.
    {"GET", "/api/v1/workflows", "/api/v1/workflows", "inventory"},
    {"PATCH", R"(/api/v1/workflows/([^/]+))", "/api/v1/workflows/unknown", "admin"},
    {"GET", "/api/v1/expenses", "/api/v1/expenses", "finances"},
    {"POST", "/api/v1/expenses", "/api/v1/expenses", "finances"},
    {"GET", "/api/v1/owner-withdrawals", "/api/v1/owner-withdrawals", "finances"},
    {"POST", "/api/v1/owner-withdrawals", "/api/v1/owner-withdrawals", "finances"},
    {"GET", "/api/v1/treasury/manual-additions", "/api/v1/treasury/manual-additions", "finances"},
    {"POST", "/api/v1/treasury/manual-addition", "/api/v1/treasury/manual-addition", "finances"},
    {"GET", "/api/v1/treasury/actual-balance", "/api/v1/treasury/actual-balance", "finances"},
    {"GET", "/api/v1/reports/monthly-pnl", "/api/v1/reports/monthly-pnl", "reports"},
    {"GET", "/api/v1/reports/cash-flow", "/api/v1/reports/cash-flow", "reports"},
    {"GET", "/api/v1/reports/top-products", "/api/v1/reports/top-products", "reports"},
    {"GET", "/api/v1/reports/top-customers", "/api/v1/reports/top-customers", "reports"},
    {"GET", R"(/api/v1/reports/profitability/order/([^/]+))",
     "/api/v1/reports/profitability/order/unknown", "reports"},
    {"GET", "/api/v1/reports/dashboard-summary", "/api/v1/reports/dashboard-summary", "signedIn"},
    {"GET", "/api/v1/users", "/api/v1/users", "admin"},
    {"POST", "/api/v1/users", "/api/v1/users", "admin"},
    {"PATCH", R"(/api/v1/users/([^/]+))", "/api/v1/users/unknown", "admin"},
    {"PATCH", R"(/api/v1/users/([^/]+)/password)", "/api/v1/users/unknown/password", "admin"},
    // A shift is the counter's; past shifts are for those who lead the shop (viewShifts).
    {"POST", "/api/v1/cash-sessions", "/api/v1/cash-sessions", "orders"},
    {"GET", "/api/v1/cash-sessions/current", "/api/v1/cash-sessions/current", "orders"},
    {"GET", "/api/v1/cash-sessions", "/api/v1/cash-sessions", "viewShifts"},
    // Every form that moves money through a drawer may ask which one (chooseDrawer).
    {"GET", "/api/v1/cash-sessions/open", "/api/v1/cash-sessions/open", "chooseDrawer"},
    {"GET", R"(/api/v1/cash-sessions/([^/]+))", "/api/v1/cash-sessions/unknown", "orders"},
    // The counter pays small expenses out of its drawer within the owner's limits.
    {"GET", "/api/v1/settings/drawer-payouts", "/api/v1/settings/drawer-payouts", "orders"},
    {"PUT", "/api/v1/settings/drawer-payouts", "/api/v1/settings/drawer-payouts", "admin"},
    {"POST", "/api/v1/drawer-payouts", "/api/v1/drawer-payouts", "orders"},
    {"POST", R"(/api/v1/cash-sessions/([^/]+)/close)", "/api/v1/cash-sessions/unknown/close",
     "orders"},
    {"GET", R"(/api/v1/customers/([^/]+)/statement)", "/api/v1/customers/unknown/statement",
     "customers"},
    {"GET", "/api/v1/treasury/movements", "/api/v1/treasury/movements", "finances"},
    {"GET", "/api/v1/backups", "/api/v1/backups", "admin"},
    {"POST", "/api/v1/backups", "/api/v1/backups", "admin"},
    {"PUT", "/api/v1/backups/directory", "/api/v1/backups/directory", "admin"},
    {"POST", "/api/v1/backups/restore", "/api/v1/backups/restore", "admin"},
    // Every receipt prints the shop's profile; only the admin edits it.
    {"GET", "/api/v1/settings/shop", "/api/v1/settings/shop", "signedIn"},
    {"PUT", "/api/v1/settings/shop", "/api/v1/settings/shop", "admin"},
    {"GET", "/api/v1/audit-events", "/api/v1/audit-events", "viewAudit"},
};

std::string describe(const Row& row) {
  return row.method + " " + row.pattern;
}

// The service declares for every route exactly the access its row names, and
// the table names every route the service registers.
TEST(Roles, EveryRegisteredRouteHasTheAccessOfItsRow) {
  httplib::Server server;
  TempDir dir;
  DbPool unused((dir.path() / "never-opened.sqlite3").string());
  Api api(server, unused);
  register_endpoints(api);

  const auto group_of = groups();
  std::map<std::string, const Row*> rows;
  for (const auto& row : kRoutes) {
    ASSERT_TRUE(group_of.count(row.group)) << describe(row) << ": no group " << row.group;
    EXPECT_TRUE(rows.emplace(describe(row), &row).second) << describe(row) << " twice";
  }
  std::set<std::string> registered;
  for (const auto& route : api.routes()) {
    const std::string name = route.method + " " + route.pattern;
    registered.insert(name);
    auto row = rows.find(name);
    if (row == rows.end()) {
      ADD_FAILURE() << name << " is registered but has no row in the role table";
      continue;
    }
    const Group& group = group_of.at(row->second->group);
    EXPECT_EQ(route.access.is_public, group.is_public) << name;
    EXPECT_EQ(route.access.roles, group.roles) << name << " (group " << row->second->group << ")";
  }
  for (const auto& row : kRoutes) {
    EXPECT_TRUE(registered.count(describe(row))) << describe(row) << " has a row but no route";
  }
}

class RoleMatrix : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    service_ = std::make_unique<Service>(dir_->path() / "data");
    tokens_["ADMIN"] = service_->login("admin", kAdminPassword);
    for (const auto& role : kEveryRole) {
      if (role == "ADMIN") continue;
      const std::string username = "matrix_" + role;
      Answer made = service_->call("POST", "/api/v1/users",
                                   {{"username", username},
                                    {"password", "pass-1234"},
                                    {"fullName", username},
                                    {"roleNames", json::array({role})}},
                                   tokens_["ADMIN"]);
      ASSERT_EQ(made.status, 201) << made.body;
      tokens_[role] = service_->login(username, "pass-1234");
    }
  }
  static void TearDownTestSuite() {
    service_.reset();
    dir_.reset();
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<Service> service_;
  static inline std::map<std::string, std::string> tokens_;
};

// Every route called by every role: a role outside the route's group is refused
// with 403 and an Arabic message before anything runs; a role inside gets past
// the access check (whatever the empty body then earns); no token earns 401.
TEST_F(RoleMatrix, EveryRouteRefusesTheRolesOutsideItsGroupAndAdmitsThoseInside) {
  const auto group_of = groups();
  for (const auto& row : kRoutes) {
    const Group& group = group_of.at(row.group);
    if (group.is_public) continue;
    bool admitted_one = false;
    for (const auto& role : kEveryRole) {
      const bool allowed = group.roles.empty() || group.roles.count(role);
      // Signing out ends the session it is sent with: use one made for it.
      const std::string token =
          row.path == "/api/v1/auth/logout"
              ? service_->login(role == "ADMIN" ? "admin" : "matrix_" + role,
                                role == "ADMIN" ? kAdminPassword : "pass-1234")
              : tokens_.at(role);
      Answer answer = service_->call(row.method, row.path, json::object(), token);
      if (allowed) {
        admitted_one = true;
        EXPECT_NE(answer.status, 401) << describe(row) << " as " << role << ": " << answer.body;
        EXPECT_NE(answer.status, 403) << describe(row) << " as " << role << ": " << answer.body;
      } else {
        EXPECT_EQ(answer.status, 403) << describe(row) << " as " << role << ": " << answer.body;
        if (answer.status == 403) {
          EXPECT_EQ(answer.message(), "ليس لديك صلاحية لتنفيذ هذا الإجراء.") << describe(row);
        }
      }
    }
    EXPECT_TRUE(admitted_one) << describe(row);
    Answer anonymous = service_->call(row.method, row.path, json::object());
    EXPECT_EQ(anonymous.status, 401) << describe(row) << " without a token";
  }
}

}  // namespace
}  // namespace qimo::test
