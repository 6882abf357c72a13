// The backups tab's calls: the list and a copy on demand, both direct.
import { directRequest } from '../../core/api';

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
  lastBackup: BackupFile | null;
  items: BackupFile[];
}

export const BACKUPS_PATH = '/api/v1/backups';

export function readBackups(token: string) {
  return directRequest<BackupList>(BACKUPS_PATH, { token });
}

export function makeBackup(token: string) {
  return directRequest<BackupFile>(BACKUPS_PATH, { token, method: 'POST', body: {} });
}
