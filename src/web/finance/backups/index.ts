export { BackupsTab, BACKUP_TEXT } from './BackupsTab';
