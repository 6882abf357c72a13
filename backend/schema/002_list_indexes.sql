-- Covering indexes for the order list: each order's customer and first line
-- are read from the index alone.
CREATE INDEX customers_list ON customers(id, name, phone);
CREATE INDEX order_items_first_line ON order_items(order_id, line_no, item_description);
