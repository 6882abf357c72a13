-- Money in integer piastres, quantities in integer thousandths, times as
-- ISO 8601 UTC texts with milliseconds.

CREATE TABLE users (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  full_name TEXT NOT NULL,
  email TEXT,
  phone TEXT,
  password_hash TEXT NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE user_roles (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  PRIMARY KEY (user_id, role)
);

CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);

CREATE TABLE customers (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE INDEX customers_created ON customers(created_at);

CREATE TABLE material_categories (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL
);

CREATE TABLE materials (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  category_id TEXT NOT NULL REFERENCES material_categories(id),
  unit_of_measure TEXT NOT NULL,
  current_quantity_scaled INTEGER NOT NULL DEFAULT 0,
  latest_purchase_price_piastres INTEGER NOT NULL DEFAULT 0,
  minimum_stock_threshold_scaled INTEGER NOT NULL DEFAULT 0,
  supplier_name TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE stock_movements (
  id TEXT PRIMARY KEY,
  material_id TEXT NOT NULL REFERENCES materials(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,               -- RECEIVED, CONSUMED, RETURNED, SCRAPPED
  quantity_scaled INTEGER NOT NULL, -- signed: what the stock changed by
  unit_cost_piastres INTEGER NOT NULL,
  order_id TEXT,
  job_id TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX stock_movements_order ON stock_movements(order_id);

CREATE TABLE workflows (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  product_type TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX workflows_type ON workflows(product_type);

CREATE TABLE workflow_steps (
  id TEXT PRIMARY KEY,
  workflow_id TEXT NOT NULL REFERENCES workflows(id) ON DELETE CASCADE,
  step_order INTEGER NOT NULL,
  step_name TEXT NOT NULL,
  required_role TEXT NOT NULL
);
CREATE INDEX workflow_steps_workflow ON workflow_steps(workflow_id, step_order);

CREATE TABLE products (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  code TEXT UNIQUE,
  workflow_id TEXT REFERENCES workflows(id) ON DELETE SET NULL,
  default_unit TEXT NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE orders (
  id TEXT PRIMARY KEY,
  order_number TEXT NOT NULL UNIQUE,
  customer_id TEXT NOT NULL REFERENCES customers(id),
  payment_method TEXT NOT NULL,
  status TEXT NOT NULL,
  payment_status TEXT NOT NULL,
  total_amount_piastres INTEGER NOT NULL,
  paid_amount_piastres INTEGER NOT NULL,
  cancel_reason TEXT,
  cancelled_at TEXT,
  source TEXT NOT NULL,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX orders_created ON orders(created_at);
CREATE INDEX orders_customer ON orders(customer_id);

CREATE TABLE order_items (
  id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  line_no INTEGER NOT NULL,
  product_type TEXT NOT NULL,       -- as the client sent it
  product_id TEXT,                  -- the catalogue product it named, if any
  kind TEXT NOT NULL,               -- product type code the line counts under
  item_description TEXT NOT NULL,
  width_cm REAL,
  height_cm REAL,
  unit_price_piastres INTEGER NOT NULL,
  quantity_scaled INTEGER NOT NULL,
  line_total_piastres INTEGER NOT NULL
);
CREATE INDEX order_items_order ON order_items(order_id, line_no);
CREATE INDEX order_items_product ON order_items(product_id);

CREATE TABLE payments (
  id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  amount_piastres INTEGER NOT NULL, -- negative for a refund
  method TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX payments_order ON payments(order_id);
CREATE INDEX payments_created ON payments(created_at);

CREATE TABLE production_jobs (
  id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  order_item_id TEXT NOT NULL UNIQUE REFERENCES order_items(id) ON DELETE CASCADE,
  workflow_id TEXT,
  workflow_name TEXT NOT NULL,
  status TEXT NOT NULL,             -- IN_PROGRESS, COMPLETED, CANCELLED
  current_step_id TEXT,
  cancel_reason TEXT,
  return_materials_to_inventory INTEGER,
  cancelled_at TEXT,
  completed_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX production_jobs_order ON production_jobs(order_id);

-- A job's steps are copies of the workflow's step definitions at the time the
-- job was made, so editing a workflow never changes a running job.
CREATE TABLE production_job_steps (
  id TEXT PRIMARY KEY,
  job_id TEXT NOT NULL REFERENCES production_jobs(id) ON DELETE CASCADE,
  step_definition_id TEXT NOT NULL,
  step_order INTEGER NOT NULL,
  step_name TEXT NOT NULL,
  required_role TEXT NOT NULL,
  status TEXT NOT NULL,             -- PENDING, IN_PROGRESS, COMPLETED, CANCELLED
  started_at TEXT,
  completed_at TEXT,
  completed_by TEXT,
  notes TEXT
);
CREATE INDEX production_job_steps_job ON production_job_steps(job_id, step_order);

CREATE TABLE expenses (
  id TEXT PRIMARY KEY,
  expense_type TEXT NOT NULL,
  category TEXT NOT NULL,
  description TEXT NOT NULL,
  amount_piastres INTEGER NOT NULL,
  payment_method TEXT NOT NULL,
  incurred_at TEXT NOT NULL,
  created_by TEXT,
  idempotency_key TEXT UNIQUE
);
CREATE INDEX expenses_incurred ON expenses(incurred_at);

CREATE TABLE owner_withdrawals (
  id TEXT PRIMARY KEY,
  reason TEXT NOT NULL,
  amount_piastres INTEGER NOT NULL,
  payment_method TEXT NOT NULL,
  withdrawn_at TEXT NOT NULL,
  created_by TEXT,
  idempotency_key TEXT UNIQUE
);

CREATE TABLE manual_additions (
  id TEXT PRIMARY KEY,
  reason TEXT NOT NULL,
  amount_piastres INTEGER NOT NULL,
  payment_method TEXT NOT NULL,
  added_by TEXT REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  idempotency_key TEXT UNIQUE
);

-- The balance as kept by every money write; compared with the movement
-- tables for reconciliation.
CREATE TABLE treasury (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  balance_piastres INTEGER NOT NULL
);
INSERT INTO treasury (id, balance_piastres) VALUES (1, 0);

-- Queued client writes already applied, by idempotency key.
CREATE TABLE sync_operations (
  idempotency_key TEXT PRIMARY KEY,
  operation_id TEXT,
  entity_type TEXT NOT NULL,
  action TEXT NOT NULL,
  entity_id TEXT,
  client_id TEXT,
  device_name TEXT,
  client_timestamp TEXT,
  processed_by TEXT,
  processed_at TEXT NOT NULL
);

-- Every change, in order; the sync cursor is a position in this log.
CREATE TABLE changes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  action TEXT NOT NULL,
  changed_at TEXT NOT NULL
);

CREATE TABLE audit_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  user_id TEXT,
  details TEXT NOT NULL,
  created_at TEXT NOT NULL
);

CREATE TABLE counters (
  name TEXT PRIMARY KEY,
  value INTEGER NOT NULL
);
