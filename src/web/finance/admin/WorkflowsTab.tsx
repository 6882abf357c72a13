import { roleName } from '../../core/auth';
import { WORKFLOWS_TEXT as TEXT } from './labels';
import type { Workflow } from './types';

/** The workflows tab: one card per product type's workflow, each opening the step editor. */
export function WorkflowsTab({ workflows, onEdit }: { workflows: Workflow[]; onEdit: (workflow: Workflow) => void }) {
  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="text-base font-black text-slate-900">{TEXT.heading}</h3>
        <p className="mt-1 text-sm text-slate-500">{TEXT.intro}</p>
      </div>
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
        {workflows.map((workflow) => (
          <WorkflowCard key={workflow.id} workflow={workflow} onEdit={() => onEdit(workflow)} />
        ))}
      </div>
    </div>
  );
}

function WorkflowCard({ workflow, onEdit }: { workflow: Workflow; onEdit: () => void }) {
  const steps = workflow.steps ?? [];
  return (
    <div className="erp-card erp-card-hover flex flex-col gap-3 p-5" data-testid="workflow-card">
      <div className="flex items-start justify-between gap-3">
        <div>
          <h4 className="font-black text-slate-900">{workflow.name}</h4>
          <p className="mt-1 text-xs text-slate-500">{TEXT.productType(workflow.product_type)}</p>
        </div>
        <button type="button" className="btn-secondary !px-3 !py-1.5 text-xs" onClick={onEdit}>
          {TEXT.setUp}
        </button>
      </div>
      <p className="text-sm font-bold text-slate-700">{TEXT.stepCount(steps.length)}</p>
      {steps.length === 0 ? (
        <p className="rounded-lg border border-amber-200 bg-amber-50 p-3 text-xs font-semibold text-amber-800">{TEXT.noSteps}</p>
      ) : (
        <ol className="flex flex-col gap-2">
          {steps.map((step) => (
            <li key={step.id} className="flex items-center gap-3 text-sm">
              <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-slate-100 text-xs font-black text-slate-600">
                {step.step_order}
              </span>
              <span className="font-semibold text-slate-800">{step.step_name}</span>
              <span className="badge badge-neutral">{roleName(step.required_role)}</span>
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
