-- Lines of products sold by the square metre are priced by their area
-- (width × height) × pieces × unit price; the flag keeps how a line was
-- priced when its product's unit changes later.
ALTER TABLE order_items ADD COLUMN priced_by_area INTEGER NOT NULL DEFAULT 0;
