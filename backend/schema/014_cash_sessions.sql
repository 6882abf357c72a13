-- Cashiers' shifts: the counted opening cash, and at the close the counted
-- cash, what the drawer should have held and the difference between them.
-- The money movements a cashier records while a shift is open carry its id.
CREATE TABLE cash_sessions (
  id TEXT PRIMARY KEY,
  number INTEGER NOT NULL UNIQUE,
  user_id TEXT NOT NULL REFERENCES users(id),
  opening_cash_piastres INTEGER NOT NULL,
  opened_at TEXT NOT NULL,
  closed_at TEXT,
  counted_cash_piastres INTEGER,
  expected_cash_piastres INTEGER,
  difference_piastres INTEGER,
  close_note TEXT,
  difference_movement_id TEXT
);
-- One open shift per user.
CREATE UNIQUE INDEX cash_sessions_one_open ON cash_sessions(user_id) WHERE closed_at IS NULL;
CREATE INDEX cash_sessions_opened ON cash_sessions(opened_at);

ALTER TABLE payments ADD COLUMN created_by TEXT;
ALTER TABLE payments ADD COLUMN cash_session_id TEXT;
ALTER TABLE expenses ADD COLUMN cash_session_id TEXT;
ALTER TABLE owner_withdrawals ADD COLUMN cash_session_id TEXT;
ALTER TABLE manual_additions ADD COLUMN cash_session_id TEXT;
CREATE INDEX payments_cash_session ON payments(cash_session_id);
CREATE INDEX expenses_cash_session ON expenses(cash_session_id);
CREATE INDEX owner_withdrawals_cash_session ON owner_withdrawals(cash_session_id);
CREATE INDEX manual_additions_cash_session ON manual_additions(cash_session_id);
