// The backups tab's calls, all direct: the list, a copy on demand, the folder
// for the copies, and a restore of one listed copy.
import { directRequest } from '../../core/api';

export { failureMessage } from '../../core/api';
// A restore ends every session: the page goes back to the login as for a refused token.
export { noteRefusedToken as endSessionAfterRestore } from '../../core/api';

export interface BackupFile {
  name: string;
  kind: string;
  sizeBytes: number;
  createdAt: string;
}

export interface BackupList {
  engine: string;
  serverManaged: boolean;
  directory?: string;
  /** The installation set the folder; the tab cannot change it. */
  directoryFixed?: boolean;
  /** The word the owner types to confirm a restore. */
  restoreWord?: string;
  lastBackup: BackupFile | null;
  items: BackupFile[];
}

export interface BackupFolder {
  directory: string;
  directoryFixed: boolean;
}

export interface RestoredBackup {
  restored: string;
  kept: string | null;
  signedOut: boolean;
}

export const BACKUPS_PATH = '/api/v1/backups';

export function readBackups(token: string) {
  return directRequest<BackupList>(BACKUPS_PATH, { token });
}

export function makeBackup(token: string) {
  return directRequest<BackupFile>(BACKUPS_PATH, { token, method: 'POST', body: {} });
}

/** An empty folder goes back to the data folder's own. */
export function saveBackupFolder(token: string, directory: string) {
  return directRequest<BackupFolder>(`${BACKUPS_PATH}/directory`, { token, method: 'PUT', body: { directory } });
}

export function restoreBackup(token: string, name: string, confirmation: string) {
  return directRequest<RestoredBackup>(`${BACKUPS_PATH}/restore`, { token, method: 'POST', body: { name, confirmation } });
}
