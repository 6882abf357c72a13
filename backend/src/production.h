// Production jobs: one per order line that follows a workflow, walked step by
// step; the order becomes READY when all its jobs are done.
#pragma once

#include <string>

#include "api.h"

namespace qimo {

// Starts the line's job with the workflow's current steps, the first in
// progress. False when the workflow has no steps (nothing to produce).
bool start_job(Db& db, const std::string& order_id, const std::string& item_id,
               const std::string& workflow_id, const std::string& created_at);

// Completes the step in progress of the job; moves on or closes the job and,
// with the order's last job, makes the order READY.
void complete_step(Db& db, const std::string& job_id, const std::string& step_definition_id,
                   const std::string& user_id, const std::string& notes, const std::string& at);

// Sets the order's status from its jobs (see production.cpp).
void refresh_order_status(Db& db, const std::string& order_id, const std::string& at);

// A cancelled job started over: its steps from the first, the order back in production.
void restart_job(Db& db, const std::string& job_id, const std::string& at);

json production_job_json(Db& db, const std::string& job_id);

void cancel_jobs_of_order(Db& db, const std::string& order_id, const std::string& reason,
                          const std::string& at);

void register_production(Api& api);

}  // namespace qimo
