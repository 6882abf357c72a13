// The board's job-costing calls: extra material taken for a job (waste or
// extra use), the materials the floor may name, and starting a cancelled job over.
import { directRequest } from '../../core/api';

export { SubmissionKey, failureMessage } from '../../core/api';

export type ExtraMaterialReason = 'WASTE' | 'EXTRA';

/** A material as the floor sees it: no prices. */
export interface FloorMaterial {
  id: string;
  name: string;
  unit_of_measure: string;
}

/** Body of POST /api/v1/production/jobs/{id}/materials. */
export interface ExtraMaterialRequest {
  materialId: string;
  /** Decimal text as typed. */
  quantity: string;
  reason: ExtraMaterialReason;
  notes: string;
  idempotencyKey: string;
}

export function loadFloorMaterials(token: string) {
  return directRequest<{ items?: FloorMaterial[] }>('/api/v1/production/materials', { token });
}

export function recordExtraMaterial(token: string, jobId: string, body: ExtraMaterialRequest) {
  return directRequest<unknown>(`/api/v1/production/jobs/${encodeURIComponent(jobId)}/materials`, {
    token,
    method: 'POST',
    body,
  });
}

export function restartJob(token: string, jobId: string) {
  return directRequest<unknown>(`/api/v1/production/jobs/${encodeURIComponent(jobId)}/restart`, {
    token,
    method: 'POST',
    body: {},
  });
}
