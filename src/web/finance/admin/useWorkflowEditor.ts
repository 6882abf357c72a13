import { useRef, useState, type FormEvent } from 'react';
import { saveWorkflow } from './adminApi';
import { draftsFor, withNewStep, withoutStep, workflowBody } from './forms';
import { EDITOR_TEXT } from './labels';
import type { AdminState } from './useAdmin';
import type { Workflow, WorkflowStepDraft } from './types';

const SAVE_TEXT = { fallback: EDITOR_TEXT.saveFailed, success: EDITOR_TEXT.saved };

/** The workflow editor: the workflow open in it (null when closed), its name and step drafts. */
export function useWorkflowEditor(token: string, admin: AdminState) {
  const [workflow, setWorkflow] = useState<Workflow | null>(null);
  const [name, setName] = useState('');
  const [drafts, setDrafts] = useState<WorkflowStepDraft[]>([]);
  const [saving, setSaving] = useState(false);
  // Guards a second press before the busy buttons have rendered.
  const savingNow = useRef(false);

  function open(chosen: Workflow) {
    setWorkflow(chosen);
    setName(chosen.name ?? '');
    setDrafts(draftsFor(chosen));
  }

  function updateDraft(index: number, change: Partial<WorkflowStepDraft>) {
    setDrafts((current) => current.map((draft, i) => (i === index ? { ...draft, ...change } : draft)));
  }

  async function save(event: FormEvent) {
    event.preventDefault();
    if (!workflow || savingNow.current) return;
    admin.setErrorNotice('');
    savingNow.current = true;
    setSaving(true);
    try {
      const result = await saveWorkflow(token, workflow.id, workflowBody(name, drafts));
      await admin.finishWrite(result, SAVE_TEXT, () => setWorkflow(null));
    } finally {
      savingNow.current = false;
      setSaving(false);
    }
  }

  return {
    workflow,
    name,
    setName,
    drafts,
    saving,
    open,
    close: () => setWorkflow(null),
    updateDraft,
    addStep: () => setDrafts(withNewStep),
    removeStep: (index: number) => setDrafts((current) => withoutStep(current, index)),
    save,
  };
}

export type WorkflowEditorState = ReturnType<typeof useWorkflowEditor>;
