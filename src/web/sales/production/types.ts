// Production records: workflows (offered by the product catalogue, edited by the
// administration) and the jobs the service opens for order items.
import type { ReadyOrder } from '../whatsapp';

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
  orderNumber: string;
  itemDescription: string;
  productType: string;
  /** The catalogue product's name, when the line came from the catalogue. */
  productName?: string | null;
  /** The order, once it is ready for the customer to collect. */
  readyOrder?: ReadyOrder | null;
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
