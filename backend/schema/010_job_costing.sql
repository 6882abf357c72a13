-- What a catalogue product consumes per unit: a quantity of a material (in
-- thousandths) per piece, or per square metre of the line's size.
CREATE TABLE product_materials (
  product_id TEXT NOT NULL REFERENCES products(id) ON DELETE CASCADE,
  line_no INTEGER NOT NULL,
  material_id TEXT NOT NULL REFERENCES materials(id),
  quantity_scaled INTEGER NOT NULL,
  basis TEXT NOT NULL,              -- PIECE or SQUARE_METER
  PRIMARY KEY (product_id, line_no)
);
CREATE INDEX product_materials_material ON product_materials(material_id);

-- The order line a movement belongs to, and why extra material was taken
-- (WASTE or EXTRA; NULL for what a recipe consumed).
ALTER TABLE stock_movements ADD COLUMN order_item_id TEXT;
ALTER TABLE stock_movements ADD COLUMN reason TEXT;
CREATE INDEX stock_movements_job ON stock_movements(job_id);
