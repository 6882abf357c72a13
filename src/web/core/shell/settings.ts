// Build settings the page shares with the shell.

/** The installed version, as the shell reports itself. */
export const APP_VERSION: string = import.meta.env.VITE_QIMO_VERSION || '1.0.1';

/** The update manifest's address (the shell's updater endpoint). */
export const UPDATE_ENDPOINT: string = import.meta.env.VITE_QIMO_UPDATE_ENDPOINT || '';

/** Host name of the update server, for the certificate message. */
export function updateServerHost(endpoint: string = UPDATE_ENDPOINT): string {
  try {
    return new URL(endpoint).hostname || endpoint;
  } catch {
    return endpoint;
  }
}
