import { useId, useState, type FormEvent } from 'react';
import { DialogButtons, ErrorLine, Field, Modal, formatDateTime } from '../../core/ui';
import { endSessionAfterRestore, failureMessage, restoreBackup, type BackupFile } from './backupsApi';
import { RESTORE_TEXT } from './backupTexts';

export interface RestoreDialogProps {
  token: string;
  file: BackupFile | null;
  word: string;
  onClose: () => void;
}

/**
 * Asks the owner to type the confirmation word, then has the service restore the copy. Every
 * session ends with the restore, so on success the page goes back to the login screen.
 */
export function RestoreDialog({ token, file, word, onClose }: RestoreDialogProps) {
  const id = useId();
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  function close() {
    if (busy) return;
    setTyped('');
    setError('');
    onClose();
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!file) return;
    setBusy(true);
    setError('');
    const answer = await restoreBackup(token, file.name, typed.trim());
    setBusy(false);
    if (answer.kind !== 'ok') return setError(failureMessage(answer, { fallback: RESTORE_TEXT.failed }));
    endSessionAfterRestore(token);
  }

  return (
    <Modal open={file !== null} title={RESTORE_TEXT.title} onClose={close} size="md" accent="danger">
      {file && (
        <form className="space-y-4" onSubmit={(event) => void submit(event)}>
          <p className="text-sm font-semibold text-slate-700">{RESTORE_TEXT.warning(file.name, formatDateTime(file.createdAt))}</p>
          <Field label={RESTORE_TEXT.confirm(word)} htmlFor={id}>
            <input
              id={id}
              type="text"
              className="form-input"
              autoComplete="off"
              value={typed}
              onChange={(event) => {
                setTyped(event.target.value);
                setError('');
              }}
            />
          </Field>
          <ErrorLine message={error} />
          <DialogButtons busy={busy} busyText={RESTORE_TEXT.busy} submitLabel={RESTORE_TEXT.submit} onCancel={close} />
        </form>
      )}
    </Modal>
  );
}
