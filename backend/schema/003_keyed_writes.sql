-- Every keyed write is recorded in sync_operations with a fingerprint of its
-- content. Keys stored earlier carry none and keep answering their record.
ALTER TABLE sync_operations ADD COLUMN fingerprint TEXT;

-- Treasury movements kept their keys in their own tables until now.
INSERT INTO sync_operations
  (idempotency_key, entity_type, action, entity_id, client_id, processed_by, processed_at)
  SELECT idempotency_key, 'expenses', 'INSERT', id, 'WEB', created_by, incurred_at
  FROM expenses WHERE idempotency_key IS NOT NULL
  ON CONFLICT DO NOTHING;
INSERT INTO sync_operations
  (idempotency_key, entity_type, action, entity_id, client_id, processed_by, processed_at)
  SELECT idempotency_key, 'owner_withdrawals', 'INSERT', id, 'WEB', created_by, withdrawn_at
  FROM owner_withdrawals WHERE idempotency_key IS NOT NULL
  ON CONFLICT DO NOTHING;
INSERT INTO sync_operations
  (idempotency_key, entity_type, action, entity_id, client_id, processed_by, processed_at)
  SELECT idempotency_key, 'manual_additions', 'INSERT', id, 'WEB', added_by, created_at
  FROM manual_additions WHERE idempotency_key IS NOT NULL
  ON CONFLICT DO NOTHING;

-- A cancelled order whose money went back holds nothing paid and owes nothing.
UPDATE orders SET paid_amount_piastres = 0, payment_status = 'UNPAID'
  WHERE status = 'CANCELLED'
    AND COALESCE((SELECT SUM(amount_piastres) FROM payments p WHERE p.order_id = orders.id), 0) = 0;
