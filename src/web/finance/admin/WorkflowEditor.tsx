import { DialogButtons, Field, FormError, Modal } from '../../core/ui';
import { EDITOR_TEXT as TEXT, roleOptions, SCREEN_TEXT, STEP_EDITOR_ROLES } from './labels';
import type { WorkflowEditorState } from './useWorkflowEditor';

/**
 * The step editor of one workflow: its name and its steps in order, each with the role that
 * performs it. `error` is the screen's error notice, shown beside the buttons.
 */
export function WorkflowEditor({ editor, error }: { editor: WorkflowEditorState; error: string }) {
  const { workflow, drafts } = editor;
  return (
    <Modal open={workflow !== null} title={TEXT.title(workflow?.name ?? '', workflow?.product_type ?? '')} onClose={editor.close} size="xl">
      <form className="flex flex-col gap-4" onSubmit={editor.save}>
        <Field label={TEXT.name} htmlFor="workflow-name">
          <input id="workflow-name" className="form-input" required value={editor.name} onChange={(e) => editor.setName(e.target.value)} />
        </Field>
        <div className="flex items-center justify-between">
          <span className="form-label !mb-0">{TEXT.steps}</span>
          <button type="button" className="cursor-pointer text-sm font-bold text-blue-600 hover:underline" onClick={editor.addStep}>
            {TEXT.addStep}
          </button>
        </div>
        <ol className="flex flex-col gap-3">
          {drafts.map((draft, index) => (
            <li key={index} className="flex items-center gap-3" data-testid="step-draft">
              <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-blue-100 text-sm font-black text-blue-700">
                {index + 1}
              </span>
              <input
                className="form-input"
                required
                aria-label={TEXT.stepName(index + 1)}
                placeholder={TEXT.stepNameHint}
                value={draft.stepName}
                onChange={(e) => editor.updateDraft(index, { stepName: e.target.value })}
              />
              <select
                className="form-input !w-56 shrink-0"
                aria-label={TEXT.stepRole(index + 1)}
                value={draft.requiredRole}
                onChange={(e) => editor.updateDraft(index, { requiredRole: e.target.value })}
              >
                {roleOptions(STEP_EDITOR_ROLES, draft.requiredRole).map(([code, label]) => (
                  <option key={code} value={code}>
                    {label}
                  </option>
                ))}
              </select>
              <button
                type="button"
                className="shrink-0 cursor-pointer rounded-lg px-2 py-1 text-rose-600 hover:bg-rose-50"
                aria-label={TEXT.removeStep(index + 1)}
                onClick={() => editor.removeStep(index)}
              >
                {TEXT.removeSign}
              </button>
            </li>
          ))}
        </ol>
        <FormError message={error} />
        <DialogButtons busy={editor.saving} busyText={SCREEN_TEXT.saving} submitLabel={TEXT.save} onCancel={editor.close} />
      </form>
    </Modal>
  );
}
