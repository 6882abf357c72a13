/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Update manifest address shared with the shell's updater configuration. */
  readonly VITE_QIMO_UPDATE_ENDPOINT: string;
  /** Login form pre-fill: user name (default "admin"). */
  readonly VITE_QIMO_LOGIN_USERNAME: string;
  /** Login form pre-fill: password (default empty). */
  readonly VITE_QIMO_LOGIN_PASSWORD: string;
  /** Time-out in milliseconds for a request the service never answers. */
  readonly VITE_QIMO_REQUEST_TIMEOUT_MS?: string;
  readonly VITE_QIMO_VERSION: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
