export { BackupsTab } from './BackupsTab';
export { BACKUP_TEXT, FOLDER_TEXT, RESTORE_TEXT } from './backupTexts';
