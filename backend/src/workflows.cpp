/*
 * Stores each workflow as one row with a numbered list of steps, and lets them be listed and
 * edited. Reads share kWorkflowSelect and workflow_json, which depend on the same column order. An
 * edit replaces the complete list of steps in one transaction, while insert_workflow opens none,
 * so its caller decides what is committed together with it.
 */
#include "workflows.h"

#include "changes.h"
#include "clock.h"

namespace qimo {

namespace {

const std::initializer_list<const char*> kStepRoles = {"WORKER",  "DESIGNER", "MANAGER",
                                                       "CASHIER", "ADMIN",    "ACCOUNTANT"};

// Numbers the steps from 1 by their place in the list, so three drafts become 1, 2 and 3. An
// existing workflow's old steps must be deleted first, or the numbers would repeat.
void insert_steps(Db& db, const std::string& workflow_id, const std::vector<StepDraft>& steps) {
  int order = 0;
  for (const auto& step : steps) {
    db.run(
        "INSERT INTO workflow_steps (id, workflow_id, step_order, step_name, required_role) "
        "VALUES (?, ?, ?, ?, ?)",
        new_id(), workflow_id, ++order, step.name, step.role);
  }
}

// Expects row to stand on a result of kWorkflowSelect. Its columns are read by index, some of them
// after the steps query has run, so it must not be advanced meanwhile.
json workflow_json(Db& db, const Stmt& row) {
  std::string id = row.text(0);
  json steps = json::array();
  auto stmt = db.query(
      "SELECT id, step_order, step_name, required_role FROM workflow_steps WHERE workflow_id = ? "
      "ORDER BY step_order",
      id);
  while (stmt.step()) {
    steps.push_back({{"id", stmt.text(0)},
                     {"step_order", stmt.i64(1)},
                     {"step_name", stmt.text(2)},
                     {"required_role", stmt.text(3)}});
  }
  return {{"id", id},
          {"name", row.text(1)},
          {"product_type", row.text(2)},
          {"created_at", row.text(3)},
          {"updated_at", row.text(4)},
          {"steps", steps}};
}

// Changing the order of these columns means changing the indexes in workflow_json.
const char* kWorkflowSelect =
    "SELECT id, name, product_type, created_at, updated_at FROM workflows";

json workflow_by_id(Db& db, const std::string& id) {
  auto stmt = db.query(std::string(kWorkflowSelect) + " WHERE id = ?", id);
  if (!stmt.step()) return nullptr;
  return workflow_json(db, stmt);
}

}  // namespace

// Does not check the step roles against kStepRoles; only the edit endpoint does. The caller's time
// fills both timestamps.
std::string insert_workflow(Db& db, const std::string& name, const std::string& product_type,
                            const std::vector<StepDraft>& steps, const std::string& at) {
  std::string id = new_id();
  db.run(
      "INSERT INTO workflows (id, name, product_type, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?)",
      id, name, product_type, at, at);
  insert_steps(db, id, steps);
  record_change(db, "workflows", id, "INSERT");
  return id;
}

void register_workflows(Api& api) {
  // The catalogue links products to workflows; the administration edits them.
  api.get(
      "/api/v1/workflows", Access{false, {"ADMIN", "MANAGER", "ACCOUNTANT"}},
      [](Call& call) {
        json items = json::array();
        // rowid settles the order of workflows created at the same moment, which keeps the list
        // stable.
        auto stmt = call.db().query(std::string(kWorkflowSelect) + " ORDER BY created_at, rowid");
        while (stmt.step()) items.push_back(workflow_json(call.db(), stmt));
        return Reply{200, std::move(items)};
      },
      Reuse::kUntilNextWrite);

  api.patch(R"(/api/v1/workflows/([^/]+))", access::kAdmin, [](Call& call) {
    Db& db = call.db();
    std::string id = call.param(1);
    if (!db.scalar("SELECT 1 FROM workflows WHERE id = ?", id))
      refuse(404, "مسار الإنتاج غير موجود");
    const json& body = call.body();
    // The name and the steps are both read on every edit, and everything is validated before the
    // transaction opens, so a bad step leaves the stored workflow untouched.
    std::string name = field::text(body, "name", "اسم المسار");
    std::vector<StepDraft> steps;
    const json& list = field::array(body, "steps", "خطوات التشغيل");
    if (list.size() > 50) refuse(400, "عدد المراحل أكبر من المسموح");
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_object()) refuse(400, "بيانات المرحلة غير صالحة");
      // Counts from 1, so an error in the first element names stage 1.
      std::string label = "المرحلة " + std::to_string(i + 1);
      steps.push_back({field::text(list[i], "stepName", label.c_str()),
                       field::code(list[i], "requiredRole", label.c_str(), kStepRoles)});
    }
    Transaction tx(db);
    // Running jobs carry copies of their steps, so the definitions can be replaced.
    db.run("DELETE FROM workflow_steps WHERE workflow_id = ?", id);
    // Each step gets a new id, even one whose name and role are unchanged, so step ids do not
    // survive an edit.
    insert_steps(db, id, steps);
    db.run("UPDATE workflows SET name = ?, updated_at = ? WHERE id = ?", name, now_iso(), id);
    record_change(db, "workflows", id, "UPDATE");
    tx.commit();
    return Reply{200, workflow_by_id(db, id)};
  });
}

}  // namespace qimo
