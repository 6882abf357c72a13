/*
 * Passes one Api to the register function of each module in turn, which is how their routes get
 * attached. A new module needs its header included here and a call in register_endpoints; without
 * that call, this function adds none of its routes.
 */
#include "endpoints.h"

#include "audit_log.h"
#include "auth.h"
#include "backups.h"
#include "cash_sessions.h"
#include "catalog.h"
#include "counter.h"
#include "customers.h"
#include "drawer_payouts.h"
#include "finance.h"
#include "movements.h"
#include "orders.h"
#include "production.h"
#include "recipes.h"
#include "reports.h"
#include "shop_profile.h"
#include "statements.h"
#include "sync.h"
#include "users.h"
#include "workflows.h"

namespace qimo {

void register_endpoints(Api& api) {
  register_auth(api);
  register_sync(api);
  register_customers(api);
  register_orders(api);
  register_counter(api);
  register_production(api);
  register_job_costing(api);
  register_catalog(api);
  register_workflows(api);
  register_finance(api);
  register_reports(api);
  register_users(api);
  register_cash_sessions(api);
  register_drawer_payouts(api);
  register_statements(api);
  register_backups(api);
  register_movements(api);
  register_shop_profile(api);
  register_audit_log(api);
}

}  // namespace qimo
