// Production records: workflows (offered by the product catalogue, edited by the
// administration) and the jobs the service opens for order items.

export interface WorkflowStep {
  id: string;
  step_order: number;
  step_name: string;
  required_role: string;
}

export interface Workflow {
  id: string;
  name: string;
  product_type: string;
  steps?: WorkflowStep[];
}

export interface ProductionJobStep {
  id?: string;
  step_definition_id: string;
  step_order: number;
  step_name?: string;
  /** The role expected to finish the step; others see it waiting for that role. */
  required_role?: string | null;
  status: string;
}

export interface ProductionJob {
  id: string;
  status: string;
  workflow_name?: string;
  current_step_id?: string | null;
  steps?: ProductionJobStep[];
}

/** A job on the board, with what the board shows of the order it came from. */
export interface JobCard extends ProductionJob {
  /** The order the job was opened for. */
  orderId?: string | null;
  orderNumber: string;
  itemDescription: string;
  productType: string;
  /** The catalogue product's name, when the line came from the catalogue. */
  productName?: string | null;
  customerName?: string | null;
  /** The promised day (YYYY-MM-DD), when the order has one. */
  dueDate?: string | null;
  /** When the order was taken (ISO), for its age. */
  orderCreatedAt?: string | null;
  quantityScaled?: number | null;
  widthCm?: number | null;
  heightCm?: number | null;
  /** The catalogue product's sale unit ("متر مربع" lines show their area). */
  defaultUnit?: string | null;
}

/** One element of GET /api/v1/production/jobs: a job with its card's fields. */
export interface BoardJob extends ProductionJob {
  order_id?: string;
  order_number: string;
  order_created_at?: string | null;
  dueDate?: string | null;
  customer_name?: string | null;
  item_description: string;
  product_type: string;
  product_name?: string | null;
  default_unit?: string | null;
  width_cm?: number | null;
  height_cm?: number | null;
  quantity_scaled?: number | null;
}

/** Body of PATCH /api/v1/production/steps/transition. */
export interface StepTransition {
  productionJobId: string;
  stepDefinitionId: string;
  newStatus: 'COMPLETED';
  notes: string;
}

/** Body of POST /api/v1/production/jobs/{id}/cancel. */
export interface JobCancelRequest {
  reason: string;
  returnMaterialsToInventory: boolean;
}
