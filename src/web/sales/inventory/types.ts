// Catalogue records: raw materials with their stock, and the products sold.

export interface Material {
  id: string;
  name: string;
  category_name?: string | null;
  unit_of_measure: string;
  /** Thousandths of the unit. */
  current_quantity_scaled: number;
  latest_purchase_price_piastres: number;
  /** Thousandths of the unit. */
  minimum_stock_threshold_scaled: number;
}

export interface Product {
  id: string;
  name: string;
  code?: string | null;
  workflow_id: string | null;
  workflow_name?: string | null;
  default_unit?: string | null;
  /** The price an order line starts from, in piastres; null when none. */
  default_price_piastres?: number | null;
  /** The service may send 1 and 0. */
  is_active: boolean | number;
  /** What one unit consumes (its recipe); empty when none. */
  materials?: RecipeLine[];
}

/** A recipe counts per piece, or per square metre of the order line's size. */
export type RecipeBasis = 'PIECE' | 'SQUARE_METER';

/** One material of a product's recipe, as the product list carries it. */
export interface RecipeLine {
  materialId: string;
  materialName: string;
  unit: string;
  /** Decimal text per unit of `basis`. */
  quantity: string;
  basis: RecipeBasis;
  unitCostPiastres: number;
  costPiastres: number;
}

/** One recipe line as sent with a product write. */
export interface RecipeWriteLine {
  materialId: string;
  quantity: string;
  basis: RecipeBasis;
}

/** One recipe line as typed in the product dialog. */
export type RecipeDraftLine = RecipeWriteLine;

/** Body of POST /api/v1/inventory/materials. */
export interface MaterialCreateRequest {
  name: string;
  categoryId: string;
  unitOfMeasure: string;
  latestPurchasePrice: string;
  initialQuantity: number;
  supplierName: string | null;
  minimumStockThreshold: number;
}

/** Body of POST /api/v1/products and PATCH /api/v1/products/{id}. */
export interface ProductWriteRequest {
  name: string;
  workflow_id: string | null;
  default_unit: string;
  /** Optional; an empty code clears it. */
  code: string;
  /** Pounds as typed; empty clears the default price. */
  default_price: string;
  /** The whole recipe; an empty list clears it. */
  materials: RecipeWriteLine[];
}

/** The add-material dialog as typed: amounts are text until the body is built. */
export interface MaterialDraft {
  name: string;
  unit: string;
  price: string;
  initialQuantity: string;
  supplier: string;
  threshold: string;
}

/** The product dialog as typed; `editing` is the product being changed, null for a new one. */
export interface ProductDraft {
  editing: Product | null;
  name: string;
  workflowId: string;
  defaultUnit: string;
  code: string;
  /** Pounds as typed. */
  price: string;
  materials: RecipeDraftLine[];
}
