// The updater and process clients are not re-exported here: the update
// routines load them on demand so that they stay out of the entry bundle.
export { getBridge, isInsideShell, invoke, Channel, Resource, type QimoIpc } from './bridge';
export { APP_VERSION, UPDATE_ENDPOINT, updateServerHost } from './settings';
export { runSilentUpdateCheck, runManualUpdateCheck, type UpdateProgressEvent, type UpdateCheckResult } from './updateChecks';
