-- The audit log is read newest first, a page at a time, filtered by kind, by
-- user or by period.
CREATE INDEX audit_events_kind ON audit_events(kind, id);
CREATE INDEX audit_events_user ON audit_events(user_id, id);
CREATE INDEX audit_events_created ON audit_events(created_at);
