-- The price an order line starts from when the cashier picks the product
-- (integer piastres; NULL when the product has none). Products already carry
-- their optional, unique code.
ALTER TABLE products ADD COLUMN default_price_piastres INTEGER;
