/*
 * Turns order lines into workshop jobs that go through a workflow's steps one at a time, and keeps
 * the order's status in line with them. start_job copies the workflow's steps into rows of the
 * job's own; complete_step, restart_job and the cancel route then move the job and call
 * refresh_order_status, while start_job and cancel_jobs_of_order leave that to their caller. While
 * a job is in progress, current_step_id names its open step. The functions outside the routes open
 * no transaction, so callers that need their writes to stand or fall together must supply one.
 */
#include "production.h"

#include <unordered_map>

#include "catalog.h"
#include "changes.h"
#include "clock.h"

namespace qimo {

// The order's state follows its jobs while it is in the workshop's hands: in
// production while one is open, ready once one is done and none is open, and
// ready at once when nothing of it needs production. An order whose jobs were
// all cancelled waits (confirmed) until one is started over.
void refresh_order_status(Db& db, const std::string& order_id, const std::string& at) {
  auto status = db.scalar_text("SELECT status FROM orders WHERE id = ?", order_id).value_or("");
  // An order in any other status, such as cancelled or delivered, is left alone. An unknown id
  // stops here too, because its status reads as "".
  if (status != "CONFIRMED" && status != "IN_PRODUCTION" && status != "READY") return;
  auto open = db.scalar(
                    "SELECT COUNT(*) FROM production_jobs WHERE order_id = ? AND status = "
                    "'IN_PROGRESS'",
                    order_id)
                  .value_or(0);
  auto done = db.scalar(
                    "SELECT COUNT(*) FROM production_jobs WHERE order_id = ? AND status = "
                    "'COMPLETED'",
                    order_id)
                  .value_or(0);
  // Counts cancelled jobs as well, which is what tells an order without jobs from one whose jobs
  // were all cancelled.
  auto jobs =
      db.scalar("SELECT COUNT(*) FROM production_jobs WHERE order_id = ?", order_id).value_or(0);
  // One open and two done gives IN_PRODUCTION; one done and two cancelled gives READY; no jobs at
  // all gives READY; two jobs, both cancelled, gives CONFIRMED.
  std::string next = open > 0 ? "IN_PRODUCTION" : (done > 0 || jobs == 0) ? "READY" : "CONFIRMED";
  // Without a difference nothing is written, so updated_at stays and no change is recorded.
  if (next != status) {
    db.run("UPDATE orders SET status = ?, updated_at = ? WHERE id = ?", next, at, order_id);
    record_change(db, "orders", order_id, "UPDATE");
  }
}

namespace {

// One job with its order's number and promised date, and its steps. Answers JSON null when the job
// is not found. It reads the stored rows afresh, so the routes call it after their commit to show
// the result.
json job_json(Db& db, const std::string& job_id) {
  json job;
  {
    auto stmt = db.query(
        "SELECT j.id, j.order_id, j.order_item_id, j.workflow_id, j.workflow_name, j.status, "
        "j.current_step_id, j.cancel_reason, j.return_materials_to_inventory, j.created_at, "
        "j.updated_at, j.completed_at, j.cancelled_at, o.order_number, o.due_date "
        "FROM production_jobs j JOIN orders o ON o.id = j.order_id WHERE j.id = ?",
        job_id);
    if (!stmt.step()) return nullptr;
    // Keeps a missing value apart from an empty one: NULL becomes JSON null. Columns read without
    // this helper are taken to be filled.
    auto text = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.text(col)); };
    // return_materials_to_inventory has three answers: null while nobody has decided, then true or
    // false as the cancel route stored it; a restart sets it back to null. The numbers are
    // positions in the SELECT above, so both must change together.
    job = {
        {"id", stmt.text(0)},
        {"order_id", stmt.text(1)},
        {"order_item_id", stmt.text(2)},
        {"workflow_id", text(3)},
        {"workflow_name", stmt.text(4)},
        {"status", stmt.text(5)},
        {"current_step_id", text(6)},
        {"cancel_reason", text(7)},
        {"return_materials_to_inventory", stmt.is_null(8) ? json(nullptr) : json(stmt.i64(8) == 1)},
        {"created_at", stmt.text(9)},
        {"updated_at", stmt.text(10)},
        {"completed_at", text(11)},
        {"cancelled_at", text(12)},
        {"order_number", stmt.text(13)},
        {"dueDate", text(14)}};
  }
  json steps = json::array();
  // Sorted by step_order, so the array itself gives the order of work.
  auto stmt = db.query(
      "SELECT id, step_definition_id, step_order, step_name, required_role, status, started_at, "
      "completed_at, completed_by, notes FROM production_job_steps WHERE job_id = ? "
      "ORDER BY step_order",
      job_id);
  while (stmt.step()) {
    auto text = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.text(col)); };
    steps.push_back({{"id", stmt.text(0)},
                     {"step_definition_id", stmt.text(1)},
                     {"step_order", stmt.i64(2)},
                     {"step_name", stmt.text(3)},
                     {"required_role", stmt.text(4)},
                     {"status", stmt.text(5)},
                     {"started_at", text(6)},
                     {"completed_at", text(7)},
                     {"completed_by", text(8)},
                     {"notes", text(9)}});
  }
  job["steps"] = std::move(steps);
  return job;
}

// The board's cards: every job of an order still open (neither cancelled nor
// delivered), with what the card shows of its order and line. Only what the
// workshop needs goes out: no phone, no price, no amount.
// A cancelled job stays on the board only while its order has no other live
// job: the order then waits for a restart and the board offers one.
#define QIMO_BOARD_JOB_SHOWN                                                       \
  "(j.status <> 'CANCELLED' OR NOT EXISTS (SELECT 1 FROM production_jobs k WHERE " \
  "k.order_id = j.order_id AND k.status <> 'CANCELLED'))"

// board_jobs reads these columns by position, 0 to 17, so a new one belongs at the end or the
// numbers there must move. The LEFT JOIN keeps lines without a catalogue product, whose product
// name and unit come out null. `o.due_date IS NULL` is 0 for a dated order and 1 for an undated
// one, which puts the undated last.
const char* kBoardSelect =
    "SELECT j.id, j.order_id, j.order_item_id, j.workflow_name, j.status, j.current_step_id, "
    "j.created_at, o.order_number, o.created_at, o.due_date, c.name, i.item_description, "
    "i.product_type, p.name, p.default_unit, i.width_cm, i.height_cm, i.quantity_scaled "
    "FROM production_jobs j JOIN orders o ON o.id = j.order_id "
    "JOIN customers c ON c.id = o.customer_id "
    "JOIN order_items i ON i.id = j.order_item_id "
    "LEFT JOIN products p ON p.id = i.product_id "
    "WHERE " QIMO_BOARD_JOB_SHOWN
    " AND o.status NOT IN ('CANCELLED', 'DELIVERED') "
    // Promised first, earliest promise first; then the oldest order.
    "ORDER BY o.due_date IS NULL, o.due_date, o.created_at, o.order_number, i.line_no";

// Two reads however many jobs there are: first the cards, each with an empty steps array, then all
// their steps, put in place through a map from job id to card.
json board_jobs(Db& db) {
  json jobs = json::array();
  // Holds positions rather than pointers, because the array may move its elements as it grows.
  std::unordered_map<std::string, size_t> at;
  {
    auto stmt = db.query(kBoardSelect);
    while (stmt.step()) {
      auto text = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.text(col)); };
      auto real = [&](int col) { return stmt.is_null(col) ? json(nullptr) : json(stmt.real(col)); };
      // Must come before the push_back: the size at this moment is the index the new card will
      // get, 0 for the first.
      at.emplace(stmt.text(0), jobs.size());
      jobs.push_back({{"id", stmt.text(0)},
                      {"order_id", stmt.text(1)},
                      {"order_item_id", stmt.text(2)},
                      {"workflow_name", stmt.text(3)},
                      {"status", stmt.text(4)},
                      {"current_step_id", text(5)},
                      {"created_at", stmt.text(6)},
                      {"order_number", stmt.text(7)},
                      {"order_created_at", stmt.text(8)},
                      {"dueDate", text(9)},
                      {"customer_name", stmt.text(10)},
                      {"item_description", stmt.text(11)},
                      {"product_type", stmt.text(12)},
                      {"product_name", text(13)},
                      {"default_unit", text(14)},
                      {"width_cm", real(15)},
                      {"height_cm", real(16)},
                      {"quantity_scaled", stmt.i64(17)},
                      {"steps", json::array()}});
    }
  }
  // All steps in one read, filed under their jobs.
  auto stmt = db.query(
      "SELECT s.job_id, s.id, s.step_definition_id, s.step_order, s.step_name, s.required_role, "
      "s.status FROM production_job_steps s JOIN production_jobs j ON j.id = s.job_id "
      "JOIN orders o ON o.id = j.order_id "
      "WHERE " QIMO_BOARD_JOB_SHOWN
      " AND o.status NOT IN ('CANCELLED', 'DELIVERED') "
      "ORDER BY s.job_id, s.step_order");
  // These rows come grouped by job id and not in board order, so each finds its card through the
  // map; within one job they arrive by step_order.
  while (stmt.step()) {
    auto found = at.find(stmt.text(0));
    // The card query also joins customers and order lines and this one does not, so a step may
    // belong to a job that has no card.
    if (found == at.end()) continue;
    jobs[found->second]["steps"].push_back({{"id", stmt.text(1)},
                                            {"step_definition_id", stmt.text(2)},
                                            {"step_order", stmt.i64(3)},
                                            {"step_name", stmt.text(4)},
                                            {"required_role", stmt.text(5)},
                                            {"status", stmt.text(6)}});
  }
  return jobs;
}

// The roles as the shop calls them, for the messages a worker reads.
std::string role_name(const std::string& role) {
  // A role missing from this table is shown by its code, so a new role still gives a readable
  // message.
  static const std::unordered_map<std::string, std::string> names = {
      {"ADMIN", "مدير النظام"}, {"MANAGER", "مدير"},      {"CASHIER", "كاشير"},
      {"DESIGNER", "مصمم"},     {"WORKER", "عامل إنتاج"}, {"ACCOUNTANT", "محاسب"}};
  auto found = names.find(role);
  return found == names.end() ? role : found->second;
}

// Steps get no change record of their own. Whatever alters a job's steps has to call this, so that
// the change is recorded under the job.
void touch_job(Db& db, const std::string& job_id) {
  record_change(db, "production_jobs", job_id, "UPDATE");
}

}  // namespace

json production_job_json(Db& db, const std::string& job_id) {
  return job_json(db, job_id);
}

// Puts a job back at its first step as if newly started, whatever state it was in. It does not
// check the job's status, so the caller decides whether a restart is allowed. An unknown job has
// no steps either and gets the same 409.
void restart_job(Db& db, const std::string& job_id, const std::string& at) {
  auto first = db.scalar_text(
      "SELECT step_definition_id FROM production_job_steps WHERE job_id = ? ORDER BY step_order "
      "LIMIT 1",
      job_id);
  if (!first) refuse(409, "لا توجد مراحل لطلب الورشة هذا");
  // Every step is reset first, finished ones included, which drops who completed them and their
  // notes. The first step is opened afterwards; the other way round, this update would set it back
  // to PENDING.
  db.run(
      "UPDATE production_job_steps SET status = 'PENDING', started_at = NULL, completed_at = NULL, "
      "completed_by = NULL, notes = NULL WHERE job_id = ?",
      job_id);
  db.run(
      "UPDATE production_job_steps SET status = 'IN_PROGRESS', started_at = ? WHERE job_id = ? "
      "AND step_definition_id = ?",
      at, job_id, *first);
  // All traces of cancelling or finishing are cleared together, so that an open job carries no old
  // reason or end date. created_at stays.
  db.run(
      "UPDATE production_jobs SET status = 'IN_PROGRESS', current_step_id = ?, cancel_reason = "
      "NULL, return_materials_to_inventory = NULL, cancelled_at = NULL, completed_at = NULL, "
      "updated_at = ? WHERE id = ?",
      *first, at, job_id);
  touch_job(db, job_id);
  auto order_id = db.scalar_text("SELECT order_id FROM production_jobs WHERE id = ?", job_id);
  // Runs last because it counts the job as open again: an order that was READY or CONFIRMED
  // returns to IN_PRODUCTION.
  if (order_id) refresh_order_status(db, *order_id, at);
}

// Opens a job for one order line. Answers false, with nothing written, when the workflow is
// unknown or has no steps. The order's status is not touched here.
bool start_job(Db& db, const std::string& order_id, const std::string& item_id,
               const std::string& workflow_id, const std::string& created_at) {
  auto name = db.scalar_text("SELECT name FROM workflows WHERE id = ?", workflow_id);
  if (!name) return false;
  struct Step {
    std::string id, name, role;
    std::int64_t order;
  };
  // Names, roles and order are copied into the job, so a later edit of the workflow does not
  // change jobs already running.
  std::vector<Step> steps;
  {
    auto stmt = db.query(
        "SELECT id, step_name, required_role, step_order FROM workflow_steps "
        "WHERE workflow_id = ? ORDER BY step_order",
        workflow_id);
    while (stmt.step()) steps.push_back({stmt.text(0), stmt.text(1), stmt.text(2), stmt.i64(3)});
  }
  // A job without steps would have no current step, and complete_step would refuse it as already
  // finished, so it could never be completed.
  if (steps.empty()) return false;
  std::string job_id = new_id();
  db.run(
      "INSERT INTO production_jobs (id, order_id, order_item_id, workflow_id, workflow_name, "
      "status, current_step_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'IN_PROGRESS', ?, "
      "?, ?)",
      job_id, order_id, item_id, workflow_id, *name, steps.front().id, created_at, created_at);
  // Only the first step opens, with the job's creation time as its start; the rest wait as PENDING
  // without one. step_order is copied as it is and only has to sort correctly, so gaps do no harm.
  for (size_t i = 0; i < steps.size(); ++i) {
    db.run(
        "INSERT INTO production_job_steps (id, job_id, step_definition_id, step_order, step_name, "
        "required_role, status, started_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        new_id(), job_id, steps[i].id, steps[i].order, steps[i].name, steps[i].role,
        i == 0 ? "IN_PROGRESS" : "PENDING",
        i == 0 ? std::optional<std::string>(created_at) : std::nullopt);
  }
  record_change(db, "production_jobs", job_id, "INSERT");
  return true;
}

// Finishes the current step and opens the next. With steps A, B and C, finishing A opens B and
// finishing B opens C; after C nothing is PENDING, so the job becomes COMPLETED and
// current_step_id NULL. Roles are not checked here; the route does that before calling.
void complete_step(Db& db, const std::string& job_id, const std::string& step_definition_id,
                   const std::string& user_id, const std::string& notes, const std::string& at) {
  std::string status, order_id;
  std::optional<std::string> current;
  {
    auto job = db.query(
        "SELECT status, current_step_id, order_id FROM production_jobs WHERE id = ?", job_id);
    if (!job.step()) refuse(404, "طلب الورشة غير موجود");
    status = job.text(0);
    current = job.opt_text(1);
    order_id = job.text(2);
  }
  // Tested before the missing current step: cancelling also clears current_step_id, so a cancelled
  // job would otherwise be reported as finished.
  if (status == "CANCELLED") refuse(409, "طلب الورشة هذا ملغي");
  if (status == "COMPLETED" || !current) refuse(409, "اكتملت جميع مراحل طلب الورشة هذا بالفعل");
  // This also stops a request sent twice: after the first one the current step has moved on, so
  // the repeat gets 409 instead of overwriting the time, user and notes.
  if (*current != step_definition_id) {
    refuse(409, "لا يمكن إنهاء هذه المرحلة؛ المرحلة الجارية فقط هي التي يمكن إنهاؤها");
  }
  db.run(
      "UPDATE production_job_steps SET status = 'COMPLETED', completed_at = ?, completed_by = ?, "
      "notes = ? WHERE job_id = ? AND step_definition_id = ?",
      at, user_id, notes, job_id, step_definition_id);
  // Relies on the update above: the finished step is no longer open, and the lowest step_order
  // still PENDING comes next.
  auto next = db.scalar_text(
      "SELECT step_definition_id FROM production_job_steps WHERE job_id = ? AND status = "
      "'PENDING' ORDER BY step_order LIMIT 1",
      job_id);
  if (next) {
    db.run(
        "UPDATE production_job_steps SET status = 'IN_PROGRESS', started_at = ? "
        "WHERE job_id = ? AND step_definition_id = ?",
        at, job_id, *next);
    db.run("UPDATE production_jobs SET current_step_id = ?, updated_at = ? WHERE id = ?", *next, at,
           job_id);
  } else {
    db.run(
        "UPDATE production_jobs SET status = 'COMPLETED', current_step_id = NULL, "
        "completed_at = ?, updated_at = ? WHERE id = ?",
        at, at, job_id);
  }
  touch_job(db, job_id);
  // Needed even when the job still has steps left, as it works from all jobs of the order:
  // finishing the last open one makes the order READY, while another open job keeps it
  // IN_PRODUCTION.
  refresh_order_status(db, order_id, at);
}

// Cancels only the jobs still in progress; completed and already cancelled ones keep their state
// and dates. Settling materials and the order's own status are not handled here. An order without
// open jobs passes through with no writes.
void cancel_jobs_of_order(Db& db, const std::string& order_id, const std::string& reason,
                          const std::string& at) {
  // The ids are gathered before any update, because cancelling a job takes it out of the very
  // selection being read.
  std::vector<std::string> ids;
  {
    auto stmt = db.query(
        "SELECT id FROM production_jobs WHERE order_id = ? AND status = 'IN_PROGRESS'", order_id);
    while (stmt.step()) ids.push_back(stmt.text(0));
  }
  for (const auto& id : ids) {
    db.run(
        "UPDATE production_jobs SET status = 'CANCELLED', current_step_id = NULL, "
        "cancel_reason = ?, cancelled_at = ?, updated_at = ? WHERE id = ?",
        reason, at, at, id);
    // Completed steps keep their status, so the cancelled job still shows how far the work had
    // got.
    db.run(
        "UPDATE production_job_steps SET status = 'CANCELLED' WHERE job_id = ? AND status <> "
        "'COMPLETED'",
        id);
    touch_job(db, id);
  }
}

void register_production(Api& api) {
  // The whole board in one read, reused until the next write like the other lists.
  api.get(
      "/api/v1/production/jobs", access::kProduction,
      [](Call& call) {
        return Reply{200, json{{"items", board_jobs(call.db())}}};
      },
      Reuse::kUntilNextWrite);

  // The board reads a job by its order line; the job's own id is accepted too.
  api.get(R"(/api/v1/production/jobs/([^/]+))", access::kProduction, [](Call& call) {
    Db& db = call.db();
    auto job_id =
        db.scalar_text("SELECT id FROM production_jobs WHERE order_item_id = ? OR id = ? LIMIT 1",
                       call.param(1), call.param(1));
    if (!job_id) refuse(404, "لا يوجد طلب ورشة لهذا البند");
    return Reply{200, job_json(db, *job_id)};
  });

  api.patch("/api/v1/production/steps/transition", access::kProduction, [](Call& call) {
    const json& body = call.body();
    std::string job_id = field::text(body, "productionJobId", "طلب الورشة");
    std::string step_id = field::text(body, "stepDefinitionId", "المرحلة");
    // May be left out, since finishing is the only move a client can ask for; opening the next
    // step follows from it in complete_step.
    std::string status = field::text_or(body, "newStatus", "COMPLETED");
    if (status != "COMPLETED") refuse(400, "الحالة الجديدة للمرحلة يجب أن تكون COMPLETED");
    std::string notes = field::text_or(body, "notes", "");
    Db& db = call.db();
    // Workers and designers finish only the steps of their own role.
    if (!call.user().has_any(access::kProductionLead.roles)) {
      // Looks up the role of the step named in the request, not of the current one. When the job
      // has no such step there is no role to compare, and the request goes on to complete_step,
      // which answers 404 or 409.
      auto role = db.scalar_text(
          "SELECT required_role FROM production_job_steps WHERE job_id = ? AND "
          "step_definition_id = ?",
          job_id, step_id);
      if (role && !call.user().roles.count(*role)) {
        refuse(403, "لا يمكنك إنهاء هذه المرحلة؛ هي بانتظار " + role_name(*role));
      }
    }
    Transaction tx(db);
    // A refusal in here leaves before the commit below, so the step, the job and the order's
    // status are stored together or not at all.
    complete_step(db, job_id, step_id, call.user().id, notes, now_iso());
    tx.commit();
    return Reply{200, job_json(db, job_id)};
  });

  // Cancels one job for good reason or none, leaving the order itself open: its status is worked
  // out again from the jobs that remain.
  api.post(R"(/api/v1/production/jobs/([^/]+)/cancel)", access::kProductionLead, [](Call& call) {
    Db& db = call.db();
    std::string job_id = call.param(1);
    const json& body = call.body();
    std::string reason = field::text_or(body, "reason", "");
    // An empty reason, or one of only spaces, tabs and line breaks, is replaced by a standard
    // text. Any other reason is stored as typed, outer spaces included.
    if (reason.find_first_not_of(" \t\r\n") == std::string::npos) reason = "إلغاء من ورشة الإنتاج";
    // Materials go back to stock unless the client says otherwise: a missing field means true.
    bool return_materials = body.contains("returnMaterialsToInventory")
                                ? field::boolean(body, "returnMaterialsToInventory", "مصير الخامات")
                                : true;
    std::string status, order_id;
    {
      auto job = db.query("SELECT status, order_id FROM production_jobs WHERE id = ?", job_id);
      if (!job.step()) refuse(404, "طلب الورشة غير موجود");
      status = job.text(0);
      order_id = job.text(1);
    }
    if (status == "CANCELLED") refuse(409, "طلب الورشة هذا ملغي بالفعل");
    // A completed job is refused so that finished work keeps its record and goes on counting as
    // done for the order.
    if (status == "COMPLETED") refuse(409, "لا يمكن إلغاء طلب ورشة اكتملت مراحله");
    // A single timestamp for the job, the materials and the order, so the records of this
    // cancellation agree.
    std::string now = now_iso();
    Transaction tx(db);
    db.run(
        "UPDATE production_jobs SET status = 'CANCELLED', current_step_id = NULL, "
        "cancel_reason = ?, return_materials_to_inventory = ?, cancelled_at = ?, updated_at = ? "
        "WHERE id = ?",
        reason, return_materials, now, now, job_id);
    db.run(
        "UPDATE production_job_steps SET status = 'CANCELLED' WHERE job_id = ? AND status <> "
        "'COMPLETED'",
        job_id);
    // In the same transaction as the cancellation, so the materials cannot be settled for a job
    // that stays open, nor the other way round.
    settle_job_materials(db, job_id, return_materials, call.user().id, now);
    touch_job(db, job_id);
    record_audit(db, "JOB_CANCELLED", "production_jobs", job_id, call.user().id,
                 {{"reason", reason}, {"returnMaterialsToInventory", return_materials}});
    // Comes after the job is marked, since it counts what is stored: if this was the only job the
    // order returns to CONFIRMED, and if another is completed and none is open it becomes READY.
    refresh_order_status(db, order_id, now);
    tx.commit();
    return Reply{200, job_json(db, job_id)};
  });
}

}  // namespace qimo
