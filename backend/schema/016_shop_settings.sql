-- The shop's own profile (name, address, phones, registrations, receipt
-- footer, logo, message templates), one row per setting.
CREATE TABLE shop_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_by TEXT,
  updated_at TEXT NOT NULL
);
