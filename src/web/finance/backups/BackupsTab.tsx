import { useCallback, useEffect, useState } from 'react';
import { BusyLabel, Notice, formatDateTime } from '../../core/ui';
import { BackupFolderForm } from './BackupFolderForm';
import { failureMessage, makeBackup, readBackups, type BackupFile, type BackupList } from './backupsApi';
import { BACKUP_TEXT, DEFAULT_RESTORE_WORD, KINDS, sizeText } from './backupTexts';
import { RestoreDialog } from './RestoreDialog';

// The settings tab "النسخ الاحتياطي": where the embedded database's copies
// are (and choosing that folder), the last one, the list, a copy on demand and
// restoring a listed copy. On a shop's database server, copies are the server's job.

export function BackupsTab({ token }: { token: string }) {
  const [list, setList] = useState<BackupList | null>(null);
  const [failure, setFailure] = useState('');
  const [notice, setNotice] = useState('');
  const [busy, setBusy] = useState(false);
  const [restoring, setRestoring] = useState<BackupFile | null>(null);

  const load = useCallback(async () => {
    const answer = await readBackups(token);
    if (answer.kind === 'ok') {
      setList(answer.data);
      setFailure('');
    } else {
      setFailure(failureMessage(answer, { fallback: BACKUP_TEXT.loadFailed }));
    }
  }, [token]);

  useEffect(() => {
    void load();
  }, [load]);

  async function backUpNow() {
    setBusy(true);
    setNotice('');
    setFailure('');
    const answer = await makeBackup(token);
    setBusy(false);
    if (answer.kind === 'ok') {
      setNotice(BACKUP_TEXT.made(answer.data.name));
      void load();
    } else {
      setFailure(failureMessage(answer, { fallback: BACKUP_TEXT.makeFailed }));
    }
  }

  function folderSaved(text: string) {
    setNotice(text);
    void load();
  }

  return (
    <section className="space-y-4" aria-label={BACKUP_TEXT.heading}>
      <h3 className="text-lg font-black text-slate-800">{BACKUP_TEXT.heading}</h3>
      <Notice kind="success" message={notice} onDismiss={() => setNotice('')} />
      <Notice kind="error" message={failure} onDismiss={() => setFailure('')} />
      {list?.serverManaged ? (
        <p className="rounded-lg border border-sky-200 bg-sky-50 p-4 text-sm font-semibold text-sky-900">{BACKUP_TEXT.server}</p>
      ) : list ? (
        <>
          <p className="text-sm text-slate-600">{BACKUP_TEXT.intro}</p>
          <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
            <dt className="font-bold">{BACKUP_TEXT.where}</dt>
            <dd dir="ltr" className="text-right font-mono break-all" data-testid="backup-directory">
              {list.directory}
            </dd>
            <dt className="font-bold">{BACKUP_TEXT.last}</dt>
            <dd data-testid="last-backup">
              {list.lastBackup ? `${formatDateTime(list.lastBackup.createdAt)} — ${list.lastBackup.name}` : BACKUP_TEXT.none}
            </dd>
          </dl>
          <BackupFolderForm
            key={list.directory}
            token={token}
            directory={list.directory ?? ''}
            fixed={list.directoryFixed ?? false}
            onSaved={folderSaved}
          />
          <button type="button" className="btn-primary" disabled={busy} onClick={() => void backUpNow()}>
            <BusyLabel busy={busy} busyText={BACKUP_TEXT.busy}>
              {BACKUP_TEXT.now}
            </BusyLabel>
          </button>
          {list.items.length > 0 && <BackupTable items={list.items} onRestore={setRestoring} />}
          <p className="text-xs text-slate-500">{BACKUP_TEXT.restoreNote}</p>
          <RestoreDialog
            token={token}
            file={restoring}
            word={list.restoreWord ?? DEFAULT_RESTORE_WORD}
            onClose={() => setRestoring(null)}
          />
        </>
      ) : null}
    </section>
  );
}

function BackupTable({ items, onRestore }: { items: BackupFile[]; onRestore: (file: BackupFile) => void }) {
  return (
    <div className="overflow-x-auto">
      <table className="qimo-table">
        <thead>
          <tr>
            {BACKUP_TEXT.columns.map((column) => (
              <th key={column}>{column}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {items.map((file) => (
            <tr key={file.name}>
              <td dir="ltr" className="text-right font-mono text-xs">
                {file.name}
              </td>
              <td>{KINDS[file.kind] ?? file.kind}</td>
              <td>{sizeText(file.sizeBytes)}</td>
              <td>{formatDateTime(file.createdAt)}</td>
              <td>
                <button
                  type="button"
                  className="btn-secondary !px-3 !py-1 text-xs"
                  onClick={() => onRestore(file)}
                  aria-label={`${BACKUP_TEXT.restore} ${file.name}`}
                >
                  {BACKUP_TEXT.restore}
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
